// md4c is loaded when the importer first renders Markdown, not when
// normaris-build starts: its other commands, a search above all, started
// once a query, would otherwise wait on the dynamic loader for two libraries
// they never use. The importer keeps calling md_parse and md_html as ever.

#include <dlfcn.h>
#include <md4c-html.h>
#include <md4c.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The function of that name in the library, or the program ends with a
// message: without md4c no statute can be rendered, and an import that went
// on would write empty pages.
void* load(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        const char* reason = dlerror();
        std::fprintf(stderr,
                     "normaris-build: Die Bibliothek %s konnte nicht geladen werden (%s). "
                     "Ohne sie kann kein Markdown umgesetzt werden; bitte installieren Sie md4c.\n",
                     library, reason ? reason : "nicht gefunden");
        // Workers may be running: no exit handlers, nothing half written
        // moved into place.
        std::fflush(stderr);
        std::_Exit(1);
    }
    return function;
}

}  // namespace

extern "C" int md_parse(const MD_CHAR* text, MD_SIZE size, const MD_PARSER* parser, void* userdata)
{
    using Parse = int (*)(const MD_CHAR*, MD_SIZE, const MD_PARSER*, void*);
    static const auto parse = reinterpret_cast<Parse>(load("libmd4c.so.0", "md_parse"));
    return parse(text, size, parser, userdata);
}

extern "C" int md_html(const MD_CHAR* input, MD_SIZE inputSize, void (*processOutput)(const MD_CHAR*, MD_SIZE, void*),
                       void* userdata, unsigned parserFlags, unsigned rendererFlags)
{
    using Html = int (*)(const MD_CHAR*, MD_SIZE, void (*)(const MD_CHAR*, MD_SIZE, void*), void*, unsigned,
                         unsigned);
    static const auto html = reinterpret_cast<Html>(load("libmd4c-html.so.0", "md_html"));
    return html(input, inputSize, processOutput, userdata, parserFlags, rendererFlags);
}
