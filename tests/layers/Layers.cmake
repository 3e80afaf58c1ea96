cmake_minimum_required(VERSION 3.25)

# Every include of one of our folders names a folder the README's layout
# table allows: a room includes the rooms below it, never one above.
# Each rule: files (globs below SOURCE_DIR, subfolders included) | the folders
# or headers they may include. A file under several rules keeps to all.
set(rules
  "text/*|text"
  "store/*|store text search/SearchRules.h"
  "search/SearchRules.*|search/SearchRules.h text"
  "search/ResultLines.*,search/QuickSearch.*,search/QuickSearchImpl.h,search/QuickWords.cpp,search/QuickQuery.cpp,search/QuickSnippets.cpp,search/QuickSuggest.cpp,search/SearchCommand.*,search/KeywordOrder.*|search store text"
  "content/*|content search store text"
  "content/qt/*|content store text"
  "helpviewer/HelpFile.*,helpviewer/HelpArchive.*,helpviewer/HelpReaderMain.cpp|helpviewer store text"
  "tools/*|tools content search store text"
  "services/*|services store text"
  "viewer/*|viewer services content store text"
  "helpviewer/*|helpviewer viewer services content store text"
  "search/*|search viewer services content store text"
  "notes/*|notes viewer services store text"
  "app/*|app notes search helpviewer viewer services content store desktop text"
  "normrate/*|normrate text"
  "desktop/*|desktop normrate")

set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 globs)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" globs "${globs}")
  string(REPLACE " " ";" allowed "${allowed}")
  set(patterns "")
  foreach(glob IN LISTS globs)
    list(APPEND patterns "${SOURCE_DIR}/${glob}")
  endforeach()
  file(GLOB_RECURSE files ${patterns})
  list(FILTER files INCLUDE REGEX "\\.(cpp|h)$")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" folder "${header}")
      if(NOT folder IN_LIST allowed AND NOT header IN_LIST allowed)
        string(APPEND failures "\n  ${name} includes ${header} (allowed: ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes across the layers:${failures}")
endif()
