/*
 * Turns everyday words into the terms statutes use, so that a search for "kaution" can look for
 * "mietsicherheit" as well. Both lookups read one table, built on first use and constant
 * afterwards. everydayPhraseAt() measures how many neighbouring words form one key, and
 * statuteWordsFor() fetches the terms of a key, trying other spellings and the stem too. Input has
 * to be lower case and in the ANSI code page, because the keys are stored that way.
 */
#include "search/QuickSearchImpl.h"

#include <unordered_map>

#include "text/Encoding.h"

namespace search::quick {

namespace {

// Words of everyday speech and the words the statutes use for the same
// thing. Only where the everyday word means that one thing: "Steuer" (tax
// or wheel) has no entry.
const std::unordered_map<std::string, std::vector<std::string>>& everydayTable()
{
    // A local static is initialised once, and a second thread that arrives meanwhile waits for it.
    // After that the table is never changed, so lookups from several threads need no lock, and
    // pointers to its lists stay valid until the program ends.
    static const std::unordered_map<std::string, std::vector<std::string>> table = [] {
        // Keys are lower case, with one blank between words and none of the hyphens, because
        // everydayPhraseAt() joins words that way. The order of the terms matters: suggest()
        // replaces the typed word by the first term alone, split into its words. A list that
        // begins with its own key, as "rente" does, makes suggest() keep the word as typed. Each
        // list needs at least one term, since suggest() calls front() on it without asking whether
        // it is empty.
        const std::vector<std::pair<const char*, std::vector<const char*>>> entries = {
            // Work
            {"am sonntag", {"sonn und feiertagen", "sonntag"}},
            {"resturlaub", {"übertragung des urlaubs", "urlaub"}},
            {"mutterschutzfrist", {"schutzfrist", "schutzfristen"}},
            {"geburt", {"entbindung", "geburt"}},
            {"krank", {"erkrankung", "erkrankt", "krankheit", "arbeitsunfähig"}},
            {"pause", {"ruhepause", "ruhepausen", "pause"}},
            {"sonntagsarbeit", {"sonn und feiertagsruhe", "sonn und feiertagen"}},
            {"mindesturlaub", {"dauer des urlaubs", "mindesturlaub"}},
            {"höchstarbeitszeit", {"werktägliche arbeitszeit", "höchstarbeitszeit"}},
            {"sachgrundlos", {"ohne vorliegen eines sachlichen grundes", "sachlichen grundes"}},
            {"kleinbetrieb", {"zehn oder weniger arbeitnehmer", "fünf oder weniger arbeitnehmer"}},
            {"beschäftigtendatenschutz", {"zwecke des beschäftigungsverhältnisses"}},
            {"sicherheitsingenieur", {"fachkraft für arbeitssicherheit", "fachkräfte für arbeitssicherheit"}},
            {"büro", {"arbeitsräume", "büroräume", "arbeitsraum"}},
            {"lange", {"dauer", "anspruchsdauer"}},
            {"ersthelfer", {"erste hilfe", "ersthelfer"}},
            {"mobbing", {"belästigung", "benachteiligung"}},
            {"diskriminierung", {"benachteiligung", "diskriminierung"}},
            {"arbeitslos", {"arbeitslosigkeit", "arbeitslose"}},
            {"bafög", {"ausbildungsförderung"}},
            {"wegeunfall", {"unmittelbaren weges", "wegeunfall"}},
            {"regelsatz", {"regelbedarf", "regelsatz"}},
            {"lohn", {"arbeitsentgelt", "entgelt", "vergütung"}},
            {"gehalt", {"arbeitsentgelt", "vergütung"}},
            {"chef", {"arbeitgeber"}},
            {"überstunden", {"mehrarbeit"}},
            {"krankschreibung", {"arbeitsunfähigkeitsbescheinigung", "arbeitsunfähigkeit"}},
            {"krankmeldung", {"arbeitsunfähigkeit"}},
            {"minijob", {"geringfügige beschäftigung", "geringfügig beschäftigte"}},
            {"leiharbeit", {"arbeitnehmerüberlassung"}},
            {"zeitarbeit", {"arbeitnehmerüberlassung"}},
            {"leiharbeiter", {"leiharbeitnehmer"}},
            {"azubi", {"auszubildende"}},
            {"lehrling", {"auszubildende"}},
            {"lehre", {"berufsausbildung"}},
            {"streik", {"arbeitskampf"}},
            {"homeoffice", {"telearbeit", "telearbeitsplätze"}},
            {"elternurlaub", {"elternzeit"}},
            {"rauchverbot", {"nichtraucherschutz"}},
            {"rente", {"rente", "altersrente"}},
            {"hartz", {"bürgergeld", "grundsicherung"}},
            {"sozialhilfe", {"sozialhilfe", "hilfe zum lebensunterhalt"}},
            // Home and family
            {"online", {"fernabsatzverträge", "fernabsatzvertrag", "fernkommunikationsmittel"}},
            {"onlinebestellung", {"fernabsatzverträge", "fernabsatzvertrag"}},
            {"handschriftlich", {"eigenhändig", "eigenhändiges"}},
            {"selbst schreiben", {"eigenhändig", "eigenhändiges"}},
            {"selbst geschrieben", {"eigenhändig", "eigenhändiges"}},
            {"hund", {"tier", "tierhalter"}},
            {"katze", {"tier", "tierhalter"}},
            {"haustier", {"tier", "tierhalter"}},
            {"äste", {"zweige", "überhang"}},
            {"überhängend", {"überhang"}},
            {"mietwohnung", {"wohnraum", "mietverhältnis über wohnraum"}},
            {"nebenkostenabrechnung", {"vorauszahlungen für betriebskosten", "betriebskosten"}},
            {"anfechtung", {"anfechtbarkeit", "anfechtbar", "anfechtung"}},
            {"mängelrüge", {"anzeige zu machen", "mangel"}},
            {"anmelden", {"anzeigen", "anzeige", "anmelden"}},
            {"abmelden", {"abmeldung", "anzeige"}},
            {"eigenbedarf", {"wohnung für sich", "eigenbedarf"}},
            {"untermiete", {"untervermietung", "untermiete"}},
            {"eigentumswohnung", {"wohnungseigentum"}},
            {"hochzeit", {"eheschließung"}},
            {"trennung", {"getrenntleben", "trennung"}},
            {"umgangsrecht", {"umgang mit dem kind", "umgang"}},
            {"pflegestufe", {"pflegegrad"}},
            {"pflegeheim", {"stationäre pflege", "pflegeheim"}},
            {"schmerzensgeld", {"immaterieller schaden", "nicht vermögensschaden", "schmerzensgeld"}},
            {"kredit", {"darlehen", "kredit"}},
            {"onlinekauf", {"fernabsatzvertrag", "fernabsatzverträge"}},
            {"onlineshop", {"fernabsatzvertrag", "fernabsatzverträge"}},
            {"internetkauf", {"fernabsatzvertrag", "fernabsatzverträge"}},
            {"rückgaberecht", {"widerrufsrecht"}},
            {"gebrauchtwagen", {"gebrauchte sachen", "gebrauchte kraftfahrzeuge"}},
            {"mehrwertsteuer", {"umsatzsteuer"}},
            {"mwst", {"umsatzsteuer"}},
            {"soli", {"solidaritätszuschlag"}},
            {"erbschaftssteuer", {"erbschaftsteuer"}},
            {"schenkungssteuer", {"schenkungsteuer"}},
            {"grunderwerbssteuer", {"grunderwerbsteuer"}},
            {"handwerkerkosten", {"handwerkerleistungen"}},
            {"gez", {"rundfunkbeitrag"}},
            {"kaution", {"mietsicherheit", "mietsicherheiten"}},
            {"nebenkosten", {"betriebskosten"}},
            {"mietminderung", {"minderung der miete", "mietminderung"}},
            {"scheidung", {"ehescheidung", "scheidung"}},
            {"sorgerecht", {"elterliche sorge"}},
            {"adoption", {"annahme als kind"}},
            {"testament", {"letztwillige verfügung", "testament"}},
            {"erbschaft", {"erbfall", "erbschaft"}},
            {"pleite", {"insolvenz", "zahlungsunfähigkeit"}},
            {"privatinsolvenz", {"verbraucherinsolvenzverfahren"}},
            {"gewährleistung", {"mängelrechte", "nacherfüllung", "mängeln", "gewährleistung"}},
            {"reklamation", {"nacherfüllung", "mangel"}},
            {"umtausch", {"widerrufsrecht", "widerruf"}},
            // Traffic
            {"am steuer", {"fahrzeug führt", "kraftfahrzeug führt", "fahrzeugführer"}},
            {"hinterm steuer", {"fahrzeug führt", "kraftfahrzeug führt", "fahrzeugführer"}},
            {"rechts vor links", {"vorfahrt"}},
            {"betrunken", {"trunkenheit", "alkoholische getränke", "alkohol"}},
            {"winterreifen", {"schneeglätte", "glatteis", "reifen"}},
            {"arbeitsweg", {"unmittelbaren weges", "weges nach und von dem ort der tätigkeit"}},
            {"führerscheinentzug", {"entziehung der fahrerlaubnis"}},
            {"flensburg", {"fahreignungsregister", "fahreignungs bewertungssystem"}},
            {"rettungsgasse", {"freie gasse", "rettungsgasse"}},
            {"zebrastreifen", {"fußgängerüberweg", "fußgängerüberwege"}},
            {"ampel", {"lichtzeichen", "wechsellichtzeichen"}},
            {"blinker", {"fahrtrichtungsanzeiger"}},
            {"anschnallpflicht", {"sicherheitsgurte", "sicherheitsgurt"}},
            {"kindersitz", {"rückhalteeinrichtungen", "rückhalteeinrichtung"}},
            {"mpu", {"medizinisch psychologisches gutachten", "medizinisch psychologischen untersuchung"}},
            {"idiotentest", {"medizinisch psychologisches gutachten"}},
            {"handy", {"mobiltelefon", "elektronisches gerät", "elektronische geräte"}},
            {"smartphone", {"mobiltelefon", "elektronisches gerät"}},
            {"führerschein", {"fahrerlaubnis", "führerschein"}},
            {"fahrerflucht", {"unerlaubtes entfernen vom unfallort"}},
            {"unfallflucht", {"unerlaubtes entfernen vom unfallort"}},
            {"tempolimit", {"höchstgeschwindigkeit", "geschwindigkeit"}},
            {"raser", {"geschwindigkeit"}},
            {"blitzer", {"geschwindigkeitsüberwachung", "geschwindigkeit"}},
            {"promille", {"blutalkoholkonzentration", "alkohol", "promille"}},
            {"alkohol", {"alkohol", "alkoholische getränke"}},
            {"tüv", {"hauptuntersuchung", "überwachungsstelle"}},
            {"kfz", {"kraftfahrzeug", "kraftfahrzeuge"}},
            {"pkw", {"personenkraftwagen", "kraftfahrzeug"}},
            {"lkw", {"lastkraftwagen"}},
            {"auto", {"kraftfahrzeug", "personenkraftwagen"}},
            {"strafzettel", {"verwarnungsgeld", "bußgeld"}},
            {"knöllchen", {"verwarnungsgeld"}},
            {"punkte", {"fahreignungsregister", "fahreignungs bewertungssystem", "punkte"}},
            {"drohne", {"unbemannte luftfahrtsysteme", "unbemanntes luftfahrzeug", "flugmodell"}},
            // Criminal and public law
            {"bescheid", {"verwaltungsakt", "bescheid"}},
            {"widerspruchsfrist", {"frist des widerspruchs", "widerspruchsfrist"}},
            {"einbruch", {"wohnungseinbruchdiebstahl", "einbruchdiebstahl"}},
            {"schwarzfahren", {"erschleichen von leistungen"}},
            {"ladendiebstahl", {"diebstahl"}},
            {"trunkenheitsfahrt", {"trunkenheit im verkehr"}},
            {"ausweis", {"personalausweis"}},
            {"baugenehmigung", {"baugenehmigung", "bauvorhaben"}},
            {"einbürgerung", {"einbürgerung", "staatsangehörigkeit"}},
            {"asyl", {"asyl", "schutzsuchende"}},
            {"pendlerpauschale", {"entfernungspauschale"}},
            // Plant and safety
            {"temperatur", {"raumtemperatur", "temperatur"}},
            {"lärmgrenzwert", {"auslösewerte", "expositionswerte"}},
            {"ex zonen", {"explosionsgefährdete bereiche", "zonen"}},
            {"genehmigungspflichtig", {"genehmigungsbedürftig", "genehmigungsbedürftige", "genehmigungspflichtig"}},
            {"aufzüge", {"aufzugsanlagen", "aufzugsanlage", "aufzüge"}},
            {"prüfintervall", {"prüffrist", "prüffristen", "höchstfristen"}},
            {"notfallplan", {"alarm und gefahrenabwehrpläne", "alarm und gefahrenabwehrplan"}},
            {"heizöltank", {"heizölverbraucheranlagen", "wassergefährdenden stoffen"}},
            {"öltank", {"heizölverbraucheranlagen", "wassergefährdenden stoffen"}},
            {"kaminofen", {"einzelraumfeuerungsanlagen", "einzelraumfeuerungsanlage"}},
            {"holzofen", {"einzelraumfeuerungsanlagen", "feste brennstoffe"}},
            {"rasenmäher", {"geräte und maschinen", "rasenmäher"}},
            {"laubbläser", {"geräte und maschinen", "laubbläser"}},
            {"bildschirmbrille", {"sehhilfen", "bildschirmgeräten"}},
            {"bildschirmarbeit", {"bildschirmgeräten", "bildschirmarbeitsplätze"}},
            {"rauchen", {"nichtraucherschutz", "tabakrauch", "rauchen"}},
            {"schutzbrille", {"augenschutz", "schutzbrille"}},
            {"sicherheitsschuhe", {"fußschutz", "sicherheitsschuhe"}},
            {"feuerlöscher", {"feuerlöscheinrichtungen", "feuerlöscher"}},
            {"notausgang", {"notausgänge", "fluchtwege"}},
            {"fluchtweg", {"fluchtwege", "notausgänge"}},
            {"mülltrennung", {"getrennthalten", "getrennte sammlung"}},
            {"aufzug", {"aufzugsanlage", "aufzugsanlagen", "aufzug"}},
            {"gabelstapler", {"flurförderzeug", "flurförderzeuge"}},
            {"stapler", {"flurförderzeug", "flurförderzeuge"}},
            {"psa", {"persönliche schutzausrüstung"}},
            {"schutzausrüstung", {"persönliche schutzausrüstung"}},
            {"prüfer", {"befähigte person", "zur prüfung befähigte"}},
            {"sachkundiger", {"befähigte person", "zur prüfung befähigte"}},
            {"atex", {"explosionsgefährdete bereiche", "explosionsschutz"}},
            {"müll", {"abfall", "abfälle"}},
            {"sondermüll", {"gefährliche abfälle"}},
            {"elektroschrott", {"altgeräte", "elektronikgeräte"}},
            {"abgase", {"emissionen", "abgas"}},
            {"feinstaub", {"partikel", "feinstaub"}},
            {"chemikalien", {"gefahrstoffe", "stoffe und gemische"}},
        };
        std::unordered_map<std::string, std::vector<std::string>> out;
        for (const auto& [word, words] : entries) {
            // The literals are converted before they are stored, so that "büro" is compared in the
            // same encoding as the typed words. Indexing creates the list on first sight of a key.
            // A key entered twice would therefore not replace the earlier list but extend it, with
            // the earlier terms in front and repeated terms kept.
            std::vector<std::string>& list = out[ansi(word)];
            for (const char* w : words)
                list.push_back(ansi(w));
        }
        return out;
    }();
    return table;
}

}  // namespace

// Returns how many words from `at` on form one key: 3, 2, or 1 when no phrase starts there. A 1
// says nothing about whether the single word has an entry; that takes statuteWordsFor(). The words
// {"am", "sonntag"} give 2 at position 0, because three words do not fit and "am sonntag" is a
// key. At position 1 neither length fits, and the result is 1. The match is exact: {"rechts",
// "vor", "link"} gives 1, as no spelling or stem is tried.
std::size_t everydayPhraseAt(const std::vector<std::string>& lowerWords, std::size_t at)
{
    const auto& table = everydayTable();
    // Longer phrases are tried first, so that a two-word key cannot hide a three-word key with the
    // same beginning. Three is the length of the longest key, "rechts vor links"; a key of four
    // words would never be found unless this start value grew with it.
    for (std::size_t n = 3; n >= 2; --n) {
        // This check comes before any access to the words. It also covers a position at or past
        // the end, where both lengths are passed over and the result is still 1.
        if (at + n > lowerWords.size())
            continue;
        // Built afresh for each length: with at = 4 and n = 2 it holds words 4 and 5 with one
        // blank between them.
        std::string joined = lowerWords[at];
        for (std::size_t k = 1; k < n; ++k)
            joined += ' ' + lowerWords[at + k];
        if (table.count(joined))
            return n;
    }
    // Never 0, so a caller that moves on by the result always advances.
    return 1;
}

// Returns the list for the first form of the word that is a key, or null when none is. The list
// belongs to the table: the caller must not free it, and may keep the pointer. Null is the only
// sign of a miss, so it has to be tested before the list is used.
const std::vector<std::string>* statuteWordsFor(const std::string& lower)
{
    const auto& table = everydayTable();
    // The order of the spellings decides: the first hit ends the search, and lists found under
    // different spellings are never merged.
    for (const std::string& spelling : spellings(lower)) {
        // Each spelling is tried as it stands and then by its stem, before the next spelling has
        // its turn. The stem of an earlier spelling thus wins over the exact form of a later one.
        // The keys themselves are not stemmed, so a stem helps only where it is a key in its own
        // right: an inflected form that stemOf() reduces to "hund" finds that entry. A key in an
        // inflected form, such as "überstunden", is normally reached by its exact form.
        for (const std::string& key : {spelling, stemOf(spelling)}) {
            // find() leaves the table as it is. The address returned is that of the list inside
            // the table, not of the temporary key, so it outlives this loop.
            if (const auto it = table.find(key); it != table.end())
                return &it->second;
        }
    }
    return nullptr;
}

}  // namespace search::quick
