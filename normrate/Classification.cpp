/*
 * Turns the typed pressure and size, with the chosen equipment, fluid and group, into a verdict or
 * a message for the user. evaluate checks the fields, converts both numbers and rejects negative
 * ones, then Classify picks one rule set by the combination chosen. In the rule sets p is the
 * pressure, s the size and ps their product; the tests run top to bottom and the first match wins,
 * so their order matters. The item texts serve both directions, from enum to text and back.
 */
#include "normrate/Classification.h"

#include "normrate/NumberText.h"

namespace normrate {

namespace {

using enum Verdict;

constexpr std::string_view kVessel = "Behälter (i.S. §5 Z1)";
constexpr std::string_view kFired = "Befeuertes Druckgerät (i.S. §5 Z2)";
constexpr std::string_view kPiping = "Rohrleitung (i.S. §5 Z3)";
constexpr std::string_view kGas = "Gas (i.S. §5 Z1, lit. a)";
constexpr std::string_view kLiquid = "Flüssigkeit (i.S. §5 Z1,3 lit. b)";
constexpr std::string_view kGroup1 = "Gruppe 1 (i.S. §16(2) Z1)";
constexpr std::string_view kGroup2 = "Gruppe 2 (i.S. §16(2) Z2)";

// The rule sets; every comparison stands exactly as the ordinance's tables give it.
// The product is formed in extended precision from the stored values.

Verdict ruleSetA(long double p, long double s)
{
    const long double ps = p * s;
    if (s > 200 && p > 500)
        return CategoryII;
    if (s > 200 && ps > 5000 && p > 10 && p <= 500)
        return CategoryI;
    return LowRisk;
}

Verdict ruleSetB(long double p, long double s)
{
    const long double ps = p * s;
    if (s > 25 && p > 500)
        return CategoryIII;
    if (s > 25 && ps > 2000 && p > 10 && p <= 500)
        return CategoryII;
    // No test on s is needed, as ps > 2000 with p <= 10 already means s > 200. A narrow size with
    // high pressure falls through: p = 200, s = 20 gives 4000 but ends as low risk.
    if (ps > 2000 && p <= 10)
        return CategoryI;
    return LowRisk;
}

Verdict ruleSetC(long double p, long double s)
{
    const long double ps = p * s;
    if (s <= 2)
        return LowRisk;
    if (ps <= 50)
        return CategoryI;
    // The limit on p can skip categories: p = 40, s = 4 gives ps = 160, yet p > 32 fails here and
    // in the next test, so the result is category IV.
    if (ps <= 200 && p <= 32)
        return CategoryII;
    if (ps <= 3000 && p <= 32 && s <= 1000)
        return CategoryIII;
    return CategoryIV;
}

Verdict ruleSetD(long double p, long double s)
{
    const long double ps = p * s;
    if (s <= 25)
        return LowRisk;
    if (s <= 100 && ps <= 1000)
        return CategoryI;
    // Up to s = 100 the product no longer counts: p = 50, s = 80 gives 4000, above 3500, and is
    // still category II.
    if ((s <= 350 && ps <= 3500) || s <= 100)
        return CategoryII;
    return CategoryIII;
}

Verdict ruleSetE(long double p, long double s)
{
    const long double ps = p * s;
    // Here either a small s or a small product is enough for the lower class. For p = 20, s = 200
    // the product 4000 misses 3500, but s <= 250 makes it category II.
    if (s <= 32 || ps <= 1000)
        return LowRisk;
    if (s <= 100 || ps <= 3500)
        return CategoryI;
    if (s <= 250 || ps <= 5000)
        return CategoryII;
    return CategoryIII;
}

Verdict ruleSetF(long double p, long double s)
{
    const long double ps = p * s;
    if ((s <= 1 && p <= 200) || ps <= 25)
        return LowRisk;
    // With s <= 1 this test and the next are passed over, so p = 300, s = 0.5 (ps = 150) goes
    // straight to category III.
    if (s > 1 && ps <= 50)
        return CategoryI;
    if (s > 1 && ps <= 200)
        return CategoryII;
    if (p <= 1000 && ps <= 1000)
        return CategoryIII;
    return CategoryIV;
}

Verdict ruleSetG(long double p, long double s)
{
    const long double ps = p * s;
    if ((s <= 1 && p <= 1000) || ps <= 50)
        return LowRisk;
    if (s > 1 && ps <= 200)
        return CategoryI;
    if (s > 1 && ps <= 1000)
        return CategoryII;
    // A pressure up to 4 stays in category III whatever the product: p = 4, s = 1000 gives 4000
    // and is III, while p = 5, s = 1000 is IV.
    if ((p <= 3000 && ps <= 3000) || p <= 4)
        return CategoryIII;
    return CategoryIV;
}

Verdict ruleSetH(long double p, long double s)
{
    const long double ps = p * s;
    if (p <= 10 && ps > 200)
        return CategoryI;
    // Pressures up to 10 with ps > 200 have already returned, so the first half covers those above
    // 10. Above 500 with s <= 1 the product is not looked at.
    if ((p <= 500 && s > 1 && ps > 200) || (p > 500 && s <= 1))
        return CategoryII;
    if (s > 1 && p > 500)
        return CategoryIII;
    return LowRisk;
}

Verdict ruleSetJ(long double p, long double s)
{
    const long double ps = p * s;
    if ((p > 10 && p <= 500 && ps > 10000) || (s <= 10 && p > 1000))
        return CategoryI;
    if (s > 10 && p > 500 && ps > 10000)
        return CategoryII;
    return LowRisk;
}

Message conversionMessage(const std::exception& error, MessageKind kind)
{
    // The error box of an unhandled error ends its text with a full stop.
    return Message{kind, std::string(error.what()) + "."};
}

}  // namespace

std::string_view itemText(EquipmentKind kind)
{
    switch (kind) {
    case EquipmentKind::Vessel: return kVessel;
    case EquipmentKind::Fired: return kFired;
    case EquipmentKind::Piping: return kPiping;
    case EquipmentKind::None: break;
    }
    return {};
}

std::string_view itemText(FluidState state)
{
    switch (state) {
    case FluidState::Gas: return kGas;
    case FluidState::Liquid: return kLiquid;
    case FluidState::None: break;
    }
    return {};
}

std::string_view itemText(FluidGroup group)
{
    switch (group) {
    case FluidGroup::Group1: return kGroup1;
    case FluidGroup::Group2: return kGroup2;
    case FluidGroup::None: break;
    }
    return {};
}

// The whole text must match an item exactly; anything else, including empty text, gives None. The
// two functions below work the same way.
EquipmentKind equipmentFromText(std::string_view text)
{
    for (auto kind : {EquipmentKind::Vessel, EquipmentKind::Fired, EquipmentKind::Piping})
        if (text == itemText(kind))
            return kind;
    return EquipmentKind::None;
}

FluidState fluidFromText(std::string_view text)
{
    for (auto state : {FluidState::Gas, FluidState::Liquid})
        if (text == itemText(state))
            return state;
    return FluidState::None;
}

FluidGroup groupFromText(std::string_view text)
{
    for (auto group : {FluidGroup::Group1, FluidGroup::Group2})
        if (text == itemText(group))
            return group;
    return FluidGroup::None;
}

std::string_view verdictText(Verdict verdict)
{
    switch (verdict) {
    case NotSubject: return "Das Druckgerät unterliegt nicht der DDGV";
    case LowRisk: return "Objekt mit geringem Risiko (§7)";
    case CategoryI: return "Kategorie I";
    case CategoryII: return "Kategorie II";
    case CategoryIII: return "Kategorie III";
    case CategoryIV: return "Kategorie IV";
    }
    return {};
}

// The pressure limit comes first, so 0.5 or less is not subject whatever else is chosen. Fired
// equipment needs neither fluid nor group; vessels and piping need both, and without them the
// result is nullopt.
std::optional<Verdict> Classify(EquipmentKind equipment, FluidState fluid, FluidGroup group,
                                long double p, long double s)
{
    if (p <= 0.5L)
        return NotSubject;

    using E = EquipmentKind;
    using F = FluidState;
    using G = FluidGroup;
    if (equipment == E::Piping && fluid == F::Liquid && group == G::Group2)
        return ruleSetA(p, s);
    if (equipment == E::Piping && fluid == F::Liquid && group == G::Group1)
        return ruleSetB(p, s);
    if (equipment == E::Fired)
        return ruleSetC(p, s);
    if (equipment == E::Piping && fluid == F::Gas && group == G::Group1)
        return ruleSetD(p, s);
    if (equipment == E::Piping && fluid == F::Gas && group == G::Group2)
        return ruleSetE(p, s);
    if (equipment == E::Vessel && fluid == F::Gas && group == G::Group1)
        return ruleSetF(p, s);
    if (equipment == E::Vessel && fluid == F::Gas && group == G::Group2)
        return ruleSetG(p, s);
    if (equipment == E::Vessel && fluid == F::Liquid && group == G::Group1)
        return ruleSetH(p, s);
    if (equipment == E::Vessel && fluid == F::Liquid && group == G::Group2)
        return ruleSetJ(p, s);
    return std::nullopt;
}

Outcome evaluate(const Inputs& inputs, std::string_view decimalSeparator)
{
    Outcome outcome;
    // A missing fluid or group is not reported here. For a vessel or piping above 0.5 it leaves
    // the outcome with no verdict and no message set.
    if (inputs.pressureText.empty() || inputs.sizeText.empty() || inputs.equipment == EquipmentKind::None) {
        outcome.message = Message{MessageKind::Information, "Es wurden nicht alle Felder ausgefüllt"};
        return outcome;
    }

    try {
        // The pressure completely first: its error is the one reported when both are bad.
        outcome.pressure = textToReal48(inputs.pressureText, decimalSeparator);
        // If this conversion throws, the outcome still carries the pressure converted before it.
        outcome.size = textToReal48(inputs.sizeText, decimalSeparator);
    } catch (const InvalidFloatError& error) {
        outcome.message = conversionMessage(error, MessageKind::ConversionError);
        return outcome;
    } catch (const FloatOverflowError& error) {
        outcome.message = conversionMessage(error, MessageKind::Overflow);
        return outcome;
    }

    const long double p = outcome.pressure->toExtended();
    const long double s = outcome.size->toExtended();
    // This must precede Classify, which would take a negative pressure for one of 0.5 or less and
    // answer NotSubject. Zero is let through.
    if (p < 0 || s < 0) {
        outcome.message = Message{MessageKind::Error, "Negative Eingabewerte sind nicht zulässig"};
        return outcome;
    }

    outcome.verdict = Classify(inputs.equipment, inputs.fluid, inputs.group, p, s);
    return outcome;
}

}  // namespace normrate
