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
    static const std::unordered_map<std::string, std::vector<std::string>> table = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> entries = {
            // Work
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
            {"gewährleistung", {"mängelrechte", "nacherfüllung", "gewährleistung"}},
            {"reklamation", {"nacherfüllung", "mangel"}},
            {"umtausch", {"widerrufsrecht", "widerruf"}},
            // Traffic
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
            {"punkte", {"fahreignungsregister", "punkte"}},
            {"drohne", {"unbemannte luftfahrtsysteme", "unbemanntes luftfahrzeug", "flugmodell"}},
            // Criminal and public law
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
            std::vector<std::string>& list = out[ansi(word)];
            for (const char* w : words)
                list.push_back(ansi(w));
        }
        return out;
    }();
    return table;
}

}  // namespace

const std::vector<std::string>* statuteWordsFor(const std::string& lower)
{
    const auto& table = everydayTable();
    for (const std::string& key : {lower, stemOf(lower)}) {
        if (const auto it = table.find(key); it != table.end())
            return &it->second;
    }
    return nullptr;
}

}  // namespace search::quick
