/*
 * Pairs the texts of the input fields with one of three outcomes: a verdict, a message with its
 * exact wording, or neither. The helpers verdict, message and noVerdict build the Expected of a
 * row, and each sets only the members that its outcome needs. RulesTest.cpp feeds the rows to
 * evaluate and compares the result member by member. Functions and variables are inline so that
 * several test sources can include the header and share one definition.
 */
#pragma once

// The whole decision procedure as one table: typed inputs and what the user is to
// see. Shared by the rules tests and the window tests.

#include <optional>
#include <string>

#include "normrate/Classification.h"

namespace normrate::test {

using E = EquipmentKind;
using F = FluidState;
using G = FluidGroup;
using V = Verdict;
using K = MessageKind;

// At most one of verdict and kind is set by the helpers below. With both empty the user sees
// nothing at all, which differs from a NotSubject verdict. text counts only when kind is set.
struct Expected {
    std::optional<Verdict> verdict;
    std::optional<MessageKind> kind;
    std::string text;
};

// Leaving kind empty is itself a check: the test then requires that no message comes with the
// verdict.
inline Expected verdict(Verdict v) { return {v, std::nullopt, {}}; }
inline Expected noVerdict() { return {}; }
// Leaving verdict empty means that a message must not come with a classification.
inline Expected message(MessageKind kind, std::string text) { return {std::nullopt, kind, std::move(text)}; }

// The wording is compared character by character. kOverflow and notAFloat end in a full stop, this
// text and kNegative do not.
inline const std::string kNotFilled = "Es wurden nicht alle Felder ausgefüllt";
inline const std::string kNegative = "Negative Eingabewerte sind nicht zulässig";
inline const std::string kOverflow = "Überlauf bei Fließkommaoperation.";
// The typed text goes in whole, blanks included: two blanks are quoted as two blanks, and "5 l" is
// not cut down to the part that failed.
inline std::string notAFloat(const std::string& text) { return "'" + text + "' ist kein gültiger Fließkommawert."; }

// An aggregate, so the order of the members is the order of the columns in the table. The strings
// are literals and the pointers stay valid for the whole run.
struct ProcedureCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    EquipmentKind equipment;
    FluidState fluid;
    FluidGroup group;
    const char* pressure;
    // Litres for vessels and fired equipment, the DN for piping, as the row names show.
    const char* size;
    // A string and not a single character, because a separator can take more than one byte in
    // UTF-8.
    const char* separator;
    Expected expected;
};

inline const ProcedureCase kProcedureCases[] = {
    // Below 0.5 bar nothing else matters.
    {"HalfBarWithoutFluidOrGroup", E::Vessel, F::None, G::None, "0,5", "10", ",", verdict(V::NotSubject)},
    {"ZeroPressureAndSize", E::Piping, F::Gas, G::Group1, "0", "0", ",", verdict(V::NotSubject)},
    {"HalfBarAfterRounding", E::Vessel, F::Gas, G::Group1, "0,5000000000001", "1", ",", verdict(V::NotSubject)},
    {"JustAboveHalfBar", E::Vessel, F::Gas, G::Group1, "0,50000000001", "1", ",", verdict(V::LowRisk)},

    // Required fields come before everything else.
    {"EmptyPressure", E::Vessel, F::Gas, G::Group1, "", "10", ",", message(K::Information, kNotFilled)},
    {"EmptySize", E::Vessel, F::Gas, G::Group1, "10", "", ",", message(K::Information, kNotFilled)},
    {"NoEquipment", E::None, F::Gas, G::Group1, "10", "10", ",", message(K::Information, kNotFilled)},
    {"EmptyBeforeBadText", E::Vessel, F::Gas, G::Group1, "", "x", ",", message(K::Information, kNotFilled)},

    // Negative values, after both texts converted.
    {"NegativePressure", E::Vessel, F::Gas, G::Group1, "-1", "10", ",", message(K::Error, kNegative)},
    {"NegativeSize", E::Vessel, F::Gas, G::Group1, "5", "-1", ",", message(K::Error, kNegative)},
    {"NegativeFiredSize", E::Fired, F::None, G::None, "5", "-0,1", ",", message(K::Error, kNegative)},
    {"ConversionBeforeSign", E::Vessel, F::Gas, G::Group1, "-1", "y", ",", message(K::ConversionError, notAFloat("y"))},
    {"NegativeBelowRangeIsZero", E::Vessel, F::Gas, G::Group1, "-1E-50", "10", ",", verdict(V::NotSubject)},
    {"NegativeZero", E::Vessel, F::Gas, G::Group1, "-0", "10", ",", verdict(V::NotSubject)},

    // The locale's decimal separator and nothing else.
    {"CommaLocaleRejectsPoint", E::Vessel, F::Gas, G::Group1, "0.8", "62,5", ",", message(K::ConversionError, notAFloat("0.8"))},
    {"PointLocaleRejectsComma", E::Vessel, F::Gas, G::Group1, "0,8", "62.5", ".", message(K::ConversionError, notAFloat("0,8"))},
    {"PointLocaleAcceptsPoint", E::Vessel, F::Gas, G::Group1, "0.8", "62.5", ".", verdict(V::CategoryII)},
    {"LeadingSeparator", E::Fired, F::None, G::None, ",6", "2", ",", verdict(V::LowRisk)},
    {"TrailingSeparator", E::Fired, F::None, G::None, "10,", "5", ",", verdict(V::CategoryI)},
    {"SeparatorAlone", E::Fired, F::None, G::None, ",", "5", ",", message(K::ConversionError, notAFloat(","))},
    {"TwoSeparators", E::Fired, F::None, G::None, "1,2,3", "5", ",", message(K::ConversionError, notAFloat("1,2,3"))},

    // Blanks, signs, exponents.
    {"BlanksAround", E::Fired, F::None, G::None, "  12 ", " 5", ",", verdict(V::CategoryII)},
    {"BlankInside", E::Fired, F::None, G::None, "1 2", "5", ",", message(K::ConversionError, notAFloat("1 2"))},
    {"OnlyBlanks", E::Fired, F::None, G::None, "  ", "5", ",", message(K::ConversionError, notAFloat("  "))},
    {"PlusSign", E::Fired, F::None, G::None, "+10", "+5", ",", verdict(V::CategoryI)},
    {"ExponentIsThousand", E::Vessel, F::Gas, G::Group1, "1E3", "1", ",", verdict(V::CategoryIII)},
    {"LowerCaseExponent", E::Vessel, F::Gas, G::Group1, "1,001e3", "1", ",", verdict(V::CategoryIV)},
    {"ExponentWithoutDigits", E::Fired, F::None, G::None, "1E", "5", ",", message(K::ConversionError, notAFloat("1E"))},
    {"ExponentWithoutMantissa", E::Fired, F::None, G::None, "E3", "5", ",", message(K::ConversionError, notAFloat("E3"))},
    {"NoHexOrInfinity", E::Fired, F::None, G::None, "0x10", "inf", ",", message(K::ConversionError, notAFloat("0x10"))},
    {"TextNamedWhole", E::Fired, F::None, G::None, "10", "5 l", ",", message(K::ConversionError, notAFloat("5 l"))},
    {"BadPressureReportedFirst", E::Fired, F::None, G::None, "x", "y", ",", message(K::ConversionError, notAFloat("x"))},
    {"BadPressureBeforeOverflowSize", E::Fired, F::None, G::None, "x", "1E39", ",", message(K::ConversionError, notAFloat("x"))},

    // Range of the 6-byte real.
    {"OverflowPressure", E::Vessel, F::Gas, G::Group1, "1E39", "1", ",", message(K::Overflow, kOverflow)},
    {"OverflowNegative", E::Vessel, F::Gas, G::Group1, "-1E39", "1", ",", message(K::Overflow, kOverflow)},
    {"OverflowBeyondExtended", E::Vessel, F::Gas, G::Group1, "1", "1E5000", ",", message(K::Overflow, kOverflow)},
    {"OverflowWhenRoundedUp", E::Vessel, F::Gas, G::Group1, "170141183460469231731687303715884105727", "1", ",", message(K::Overflow, kOverflow)},
    {"LargestValue", E::Vessel, F::Gas, G::Group1, "170141183460314489226776631181521715200", "1", ",", verdict(V::CategoryIV)},

    // No rule set: no verdict and no message.
    {"VesselWithoutFluid", E::Vessel, F::None, G::Group1, "10", "10", ",", noVerdict()},
    {"PipingWithoutGroup", E::Piping, F::Gas, G::None, "10", "10", ",", noVerdict()},

    // Fired equipment ignores fluid and group.
    {"FiredTwoLitres", E::Fired, F::None, G::None, "1000", "2", ",", verdict(V::LowRisk)},
    {"FiredTwoLitresLowPressure", E::Fired, F::None, G::None, "0,6", "2", ",", verdict(V::LowRisk)},
    {"FiredFifty", E::Fired, F::None, G::None, "10", "5", ",", verdict(V::CategoryI)},
    {"FiredFiftyWithFluid", E::Fired, F::Liquid, G::Group2, "10", "5", ",", verdict(V::CategoryI)},
    {"FiredAbove32Bar", E::Fired, F::None, G::None, "33", "3", ",", verdict(V::CategoryIV)},
    {"FiredAbove1000Litres", E::Fired, F::Gas, G::Group1, "2", "1200", ",", verdict(V::CategoryIV)},

    // Vessel, gas, group 1, including the decimal fractions that are not binary ones.
    {"VesselGas1OneLitre200Bar", E::Vessel, F::Gas, G::Group1, "200", "1", ",", verdict(V::LowRisk)},
    {"VesselGas1OneLitre201Bar", E::Vessel, F::Gas, G::Group1, "201", "1", ",", verdict(V::CategoryIII)},
    {"VesselGas1OneLitre1001Bar", E::Vessel, F::Gas, G::Group1, "1001", "1", ",", verdict(V::CategoryIV)},
    {"VesselGas1Product25", E::Vessel, F::Gas, G::Group1, "2,5", "10", ",", verdict(V::LowRisk)},
    {"VesselGas1Product50", E::Vessel, F::Gas, G::Group1, "5", "10", ",", verdict(V::CategoryI)},
    {"StoredPointEightLandsAbove50", E::Vessel, F::Gas, G::Group1, "0,8", "62,5", ",", verdict(V::CategoryII)},
    {"ExactBinaryProduct50", E::Vessel, F::Gas, G::Group1, "2,5", "20", ",", verdict(V::CategoryI)},

    {"VesselGas2FourBar", E::Vessel, F::Gas, G::Group2, "4", "1000", ",", verdict(V::CategoryIII)},
    {"VesselGas2FiveBar", E::Vessel, F::Gas, G::Group2, "5", "1000", ",", verdict(V::CategoryIV)},
    {"PipingGas1Dn100At10Bar", E::Piping, F::Gas, G::Group1, "10", "100", ",", verdict(V::CategoryI)},
    {"PipingGas1Dn100At11Bar", E::Piping, F::Gas, G::Group1, "11", "100", ",", verdict(V::CategoryII)},
    {"PipingGas1Dn400", E::Piping, F::Gas, G::Group1, "1", "400", ",", verdict(V::CategoryIII)},
    {"PipingLiquid1Dn25", E::Piping, F::Liquid, G::Group1, "600", "25", ",", verdict(V::LowRisk)},
    {"VesselLiquid2TenLitres", E::Vessel, F::Liquid, G::Group2, "1001", "10", ",", verdict(V::CategoryI)},
    {"VesselLiquid2ElevenLitres", E::Vessel, F::Liquid, G::Group2, "1001", "11", ",", verdict(V::CategoryII)},
};

}  // namespace normrate::test
