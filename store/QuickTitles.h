#pragma once

// The quick search's title index, shared by the builder that writes it and
// the search that reads it. A library without it still opens; the search
// then reads the titles of its best hits instead.
inline constexpr const char* quickTitlesTable = "quicktitles";
inline constexpr const char* quickTitlesTableSql =
    "CREATE VIRTUAL TABLE quicktitles USING fts4(title, heads, content=\"\", "
    "tokenize=unicode61 \"remove_diacritics=0\")";

// Per topic, what the ranking needs before it reads a word, in one row so a
// search need not read the print groups and the contents tree: `groups`
// holds the lowest print group of topic i as 4 bytes little-endian at 4*i
// (0: none), `parents` a 1 at i for a topic with topics under it.
inline constexpr const char* quickTopicsTable = "quicktopics";
inline constexpr const char* quickTopicsTableSql = "CREATE TABLE quicktopics(groups BLOB NOT NULL, parents BLOB NOT NULL)";
inline constexpr long long quickTopicsMaxId = 20'000'000;

// The paragraphs and articles a citation names, one row per topic whose
// title reads "<abbreviation> § <number> ..." or "<abbreviation> Art
// <number> ...", so a citation is looked up, not searched: the title up to
// its first marker, the word after it, 1 for an article. Letter case is
// ignored in the lookup and compared by the reader. A library without the
// table is searched through its titles instead.
inline constexpr const char* quickCitationsTable = "quickcitations";
inline constexpr const char* quickCitationsTableSql =
    "CREATE TABLE quickcitations(abbreviation TEXT NOT NULL COLLATE NOCASE, number TEXT NOT NULL COLLATE NOCASE, "
    "article INTEGER NOT NULL, topicID INTEGER NOT NULL, PRIMARY KEY(abbreviation, number, topicID)) WITHOUT ROWID";

// How often each topic is cited, for the ranking's prior: `topics` holds at
// i the number of topics citing topic i (at most 255), `statutes` 8 bytes a
// statute, little-endian: the topicID of its first topic, then the citations
// of its topics from other statutes. Written beside cited_by; a library
// without it ranks without the prior.
inline constexpr const char* quickCitedTable = "quickcited";
inline constexpr const char* quickCitedTableSql = "CREATE TABLE quickcited(topics BLOB NOT NULL, statutes BLOB NOT NULL)";
