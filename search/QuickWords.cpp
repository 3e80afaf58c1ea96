#include "search/QuickSearchImpl.h"

#include <cctype>
#include <cstring>
#include <unordered_set>

#include "text/Ascii.h"
#include "text/Encoding.h"

namespace search::quick {

bool hasDigit(std::string_view word)
{
    return std::any_of(word.begin(), word.end(), normaris::text::isDigit);
}

// German function words carry nothing a paragraph is found by.
bool isStopWord(const std::string& lower)
{
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set;
        for (const char* w :
             {"der", "die", "das", "des", "dem", "den", "und", "oder", "von", "vom", "für", "im", "in", "zu",
              "zum", "zur", "bei", "beim", "mit", "ein", "eine", "einer", "eines", "einem", "einen", "auf", "an",
              "am", "aus", "als", "ist", "sind", "nach", "über", "um", "wie", "was", "wann", "wer", "wo",
              "welche", "welcher", "welches", "muss", "darf", "kann", "wird", "werden", "ab", "bis", "durch",
              "gegen", "ohne", "unter", "vor", "sich", "es", "er", "sie", "man", "auch", "nicht", "noch"})
            set.insert(ansi(w));
        return set;
    }();
    return words.count(lower) != 0;
}

// Words a citation is written with, not searched for: "Art.", "Abs.", "Nr.".
bool isCitationWord(const std::string& lower, bool dotFollows)
{
    if (lower == "art" || lower == "abs" || lower == "nr" || lower == "s" || lower == "buchst" || lower == "lit")
        return dotFollows;
    return lower == "absatz" || lower == "satz" || lower == "nummer";
}

void addUnique(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// The spellings a German text may use for a word: ß and ss, ä and ae, ...
std::vector<std::string> spellings(const std::string& word)
{
    std::vector<std::string> out{word};
    const std::string sz = ansi("ß"), ae = ansi("ä"), oe = ansi("ö"), ue = ansi("ü");
    std::string folded = word;
    const auto add = [&](const std::string& variant) {
        if (variant != word)
            addUnique(out, variant);
    };
    add(replaceAll(word, sz, "ss"));
    add(replaceAll(word, "ss", sz));
    // One "ss" of several as "ß": "Arbeitsschutzausschuß" in the old
    // spelling, whose first "ss" meets across the parts.
    if (const std::size_t first = word.find("ss");
        first != std::string::npos && word.find("ss", first + 2) != std::string::npos)
        for (std::size_t at = first; at != std::string::npos; at = word.find("ss", at + 2))
            add(word.substr(0, at) + sz + word.substr(at + 2));
    // "ue" stands for ü except after a vowel or q ("Feuer", "quer").
    std::string umlauts = word;
    for (const auto& [plain, umlaut] : {std::pair<const char*, std::string>{"ae", ae}, {"oe", oe}, {"ue", ue}}) {
        std::string next;
        for (std::size_t i = 0; i < umlauts.size(); ++i) {
            const bool afterVowel = i > 0 && std::string_view("aeiouq").find(umlauts[i - 1]) != std::string_view::npos;
            if (umlauts.compare(i, 2, plain) == 0 && !afterVowel) {
                next += umlaut;
                ++i;
            } else {
                next += umlauts[i];
            }
        }
        umlauts = next;
    }
    add(umlauts);
    add(replaceAll(umlauts, "ss", sz));
    return out;
}

// A light German stemmer: the word without its inflection ending, kept long
// enough to stay a word of its own as a prefix.
std::string stemOf(const std::string& word)
{
    if (hasDigit(word))
        return word;
    for (const char* ending : {"ern", "en", "er", "es", "e", "n", "s"}) {
        const std::size_t n = std::strlen(ending);
        if (word.size() >= n + 4 && word.compare(word.size() - n, n, ending) == 0)
            return word.substr(0, word.size() - n);
    }
    return word;
}

std::string quoted(const std::string& ansiWords, bool prefix)
{
    return '"' + utf8(ansiWords) + (prefix ? "*\"" : "\"");
}

namespace {

// The German word for a small number the statutes spell out ("sechs
// Stunden"); empty for any other word. One is left out: "ein" is everywhere.
std::string numberWord(const std::string& digits)
{
    static const char* const words[] = {"",       "",     "zwei", "drei", "vier", "fünf", "sechs",
                                        "sieben", "acht", "neun", "zehn", "elf",  "zwölf"};
    if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), normaris::text::isDigit))
        return std::string();
    const int n = std::stoi(digits);
    return n >= 2 && n <= 12 ? ansi(words[n]) : std::string();
}

// A verb with a separable prefix takes "zu" inside it: "vorlegen" is
// "vorzulegen" in "ist vorzulegen", "aufbewahren" "aufzubewahren". Forms
// the library lacks are dropped before the search.
std::string zuForm(const std::string& word)
{
    if (word.size() < 7 || (word.compare(word.size() - 2, 2, "en") != 0 &&
                            word.compare(word.size() - 2, 2, "rn") != 0 && word.compare(word.size() - 2, 2, "ln") != 0))
        return std::string();
    for (const char* prefix :
         {"zurück", "zusammen", "weiter", "fest", "frei", "nach", "fort", "dar", "ein", "auf", "aus",
          "bei",    "her",      "hin",    "los",  "mit",  "vor",  "weg",  "ab",  "an",  "zu"}) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (word.size() >= n + 5 && word.compare(0, n, prefix) == 0)
            return word.substr(0, n) + "zu" + word.substr(n);
    }
    return std::string();
}

// The stem with the umlaut of its last syllable turned, both ways: the
// plural "Blätter", "Betriebsärzte" of "Blatt", "Betriebsarzt" and back.
// Empty where the last syllable has neither.
std::string umlautTurned(const std::string& stem)
{
    constexpr char ae = '\xE4', oe = '\xF6', ue = '\xFC';  // program text
    const std::size_t at = stem.find_last_of(std::string_view("aeiouy\xE4\xF6\xFC", 9));
    if (at == std::string::npos || at + 1 == stem.size())
        return std::string();
    std::string out = stem;
    // "au" turns as a whole: "Baum", "Bäume".
    const bool au = out[at] == 'u' && at > 0 && (out[at - 1] == 'a' || out[at - 1] == ae);
    if (out[at] == 'u' && at > 0 && out[at - 1] == 'e')  // "eu" has no umlaut
        return std::string();
    char& vowel = au ? out[at - 1] : out[at];
    switch (vowel) {
    case 'a': vowel = ae; break;
    case ae: vowel = 'a'; break;
    case 'o': vowel = oe; break;
    case oe: vowel = 'o'; break;
    case 'u': vowel = ue; break;
    case ue: vowel = 'u'; break;
    default: return std::string();
    }
    return out;
}

QuickTerm formsOf(const std::string& lower)
{
    QuickTerm term;
    term.text = lower;
    const std::vector<std::string> all = spellings(lower);
    for (const std::string& spelling : all) {
        term.exact.push_back(quoted(spelling, false));
        // Inflected forms count as the word itself; compounds only as forms.
        const std::string stem = stemOf(spelling);
        if (!hasDigit(stem) && stem.size() >= 4 && (all.size() <= 2 || spelling == lower)) {
            for (const char* ending : {"", "e", "en", "n", "s", "es", "er", "ern"})
                if (stem + ending != spelling)
                    addUnique(term.exact, quoted(stem + ending, false));
            if (const std::string other = stem.size() >= 5 ? umlautTurned(stem) : std::string(); !other.empty())
                for (const char* ending : {"", "e", "er", "es", "s"})
                    addUnique(term.exact, quoted(other + ending, false));
        }
        if (const std::string number = numberWord(spelling); !number.empty())
            addUnique(term.exact, quoted(number, false));
        if (const std::string zu = zuForm(spelling); !zu.empty())
            addUnique(term.exact, quoted(zu, false));
        if (stem.size() >= 4 && !hasDigit(stem)) {
            addUnique(term.forms, quoted(stem, true));
            addUnique(term.marks, stem);
        } else {
            addUnique(term.marks, spelling);
        }
    }
    return term;
}

}  // namespace

// The word, its forms, and the statutes' own words for an everyday one
// ("Kaution": "Mietsicherheit"), all counting as the word itself.
QuickTerm wordTerm(const std::string& lower)
{
    QuickTerm term = formsOf(lower);
    const std::vector<std::string>* others = statuteWordsFor(lower);
    if (!others)
        return term;
    for (const std::string& other : *others) {
        if (other == lower)
            continue;
        const std::vector<std::string> words = wordsOf(other);
        if (words.empty())
            continue;
        const QuickTerm alike = words.size() == 1 ? formsOf(words.front()) : phraseTerm(words);
        for (const std::string& item : alike.exact)
            addUnique(term.exact, item);
        for (const std::string& item : alike.forms)
            addUnique(term.forms, item);
        for (const std::string& mark : alike.marks)
            addUnique(term.marks, mark);
    }
    return term;
}

QuickTerm phraseTerm(const std::vector<std::string>& words)
{
    QuickTerm term;
    term.phrase = true;
    for (const std::string& w : words)
        term.text += (term.text.empty() ? "" : " ") + w;
    term.exact.push_back(quoted(term.text, false));
    // "6 Stunden" as the statutes write it: "sechs Stunden".
    std::string spelled;
    bool anyNumber = false;
    for (const std::string& w : words) {
        const std::string word = numberWord(w);
        anyNumber = anyNumber || !word.empty();
        spelled += (spelled.empty() ? "" : " ") + (word.empty() ? w : word);
    }
    if (anyNumber)
        term.exact.push_back(quoted(spelled, false));
    const std::string& last = words.back();
    const std::string stem = stemOf(last);
    if (stem.size() >= 4 && !hasDigit(stem)) {
        std::string prefix = term.text.substr(0, term.text.size() - last.size()) + stem;
        term.forms.push_back(quoted(prefix, true));
    }
    for (const std::string& w : words)
        addUnique(term.marks, w.size() >= 3 || hasDigit(w) ? stemOf(w) : w);
    return term;
}

// Looks like a statute's abbreviation: "BGB", "BetrSichV", "GG", "StVO".
bool abbreviationShaped(const std::string& word)
{
    int upper = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (lowerAnsi(c) != c)
            ++upper;
    }
    return word.size() >= 2 && upper >= 2;
}

}  // namespace search::quick
