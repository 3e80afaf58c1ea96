/*
 * Tests the classification at three levels: evaluate from typed texts to verdict or message,
 * Classify on numbers given directly, and the two conversions beneath them, textToReal48 and
 * Real48. A failure in the procedure table alone points to the order of checks or the messages,
 * one in the rule table to a limit. The limits depend on the last stored bit, so expected numbers
 * are written as exact long double values and compared without tolerance. The tables run as
 * parameterized tests with one named test per row, the smaller ones as loops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "normrate/Classification.h"
#include "normrate/NumberText.h"
#include "normrate/Real48.h"
#include "tests/normrate/ProcedureCases.h"

using namespace normrate;
using namespace normrate::test;

namespace normrate::test {
// GoogleTest finds this through the namespace of ProcedureCase, so it must stand there. Without it
// a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const ProcedureCase& c) { return os << c.name; }
}  // namespace normrate::test

namespace {

// ---- The whole procedure, from the typed texts ----

class NormrateProcedure : public ::testing::TestWithParam<ProcedureCase> {};

TEST_P(NormrateProcedure, GivesVerdictOrMessage)
{
    const ProcedureCase& c = GetParam();
    const Outcome outcome = evaluate({c.equipment, c.fluid, c.group, c.pressure, c.size}, c.separator);
    // Compared for every row, so a row that expects a message also requires that there is no
    // verdict.
    EXPECT_EQ(outcome.verdict, c.expected.verdict);
    if (c.expected.kind) {
        // ASSERT leaves the test here, before the lines below would dereference an empty optional.
        ASSERT_TRUE(outcome.message.has_value());
        EXPECT_EQ(outcome.message->kind, *c.expected.kind);
        EXPECT_EQ(outcome.message->text, c.expected.text);
    } else {
        // The message text is read only if the check fails, and then there is a message to read.
        EXPECT_FALSE(outcome.message.has_value()) << outcome.message->text;
    }
}

// The prefix makes the suite "Table/NormrateProcedure", so the plain TEST below can use the same
// suite name with another fixture class.
INSTANTIATE_TEST_SUITE_P(Table, NormrateProcedure, ::testing::ValuesIn(kProcedureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormrateProcedure, KeepsTheConvertedNumbers)
{
    // The size does not convert, yet the pressure read before it must remain in the outcome.
    const Outcome outcome = evaluate({E::Vessel, F::Gas, G::Group1, "0,8", "x"}, ",");
    ASSERT_TRUE(outcome.pressure.has_value());
    // In hexadecimal 0.8 is 0.CCCC and so on without end. Ten digits fill the 40 bits, and the
    // remainder, which starts with another C, rounds the last digit up to D.
    EXPECT_EQ(outcome.pressure->toExtended(), 0xCCCCCCCCCDp-40L);
    EXPECT_FALSE(outcome.size.has_value());
}

// ---- Classify on stored values: where strict and non-strict comparisons part ----

struct RuleCase {
    // The letter in front groups the rows that share a rule set, that is, one combination of
    // equipment, fluid and group. Fired equipment needs no fluid or group.
    const char* name;
    EquipmentKind equipment;
    FluidState fluid;
    FluidGroup group;
    // Handed to Classify as they stand, without passing through text or Real48, so a row can sit
    // exactly on a limit.
    long double p;
    long double s;
    // nullopt means that no rule set applies. It is compared like any verdict.
    std::optional<Verdict> expected;
};

std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.name; }

class NormrateRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NormrateRules, Boundary)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(Classify(c.equipment, c.fluid, c.group, c.p, c.s), c.expected);
}

// Most rows come in pairs on both sides of a limit. In set A, 20 times 250 is 5000 and still
// LowRisk, while 20 times 250.5 is 5010 and CategoryI; DN 201 is CategoryI at 500 bar and
// CategoryII at 501. In set H one litre is LowRisk at 500 bar and CategoryII at 501, two litres
// CategoryII and CategoryIII. NoEquipmentHalfBar shows that Classify tests the pressure before the
// equipment, whereas evaluate reports missing equipment as an unfilled field.
const RuleCase kRuleCases[] = {
    {"NoEquipment", E::None, F::Gas, G::Group1, 10, 10, std::nullopt},
    {"NoEquipmentHalfBar", E::None, F::None, G::None, 0.5L, 10, V::NotSubject},
    {"VesselLiquidWithoutGroup", E::Vessel, F::Liquid, G::None, 10, 10, std::nullopt},
    {"PipingWithoutFluid", E::Piping, F::None, G::Group2, 10, 10, std::nullopt},

    // A: S > 200, P > 500, P*S > 5000, P > 10 strict; P <= 500.
    {"A_Dn200", E::Piping, F::Liquid, G::Group2, 501, 200, V::LowRisk},
    {"A_Dn201At501Bar", E::Piping, F::Liquid, G::Group2, 501, 201, V::CategoryII},
    {"A_Dn201At500Bar", E::Piping, F::Liquid, G::Group2, 500, 201, V::CategoryI},
    {"A_Dn201At10Bar", E::Piping, F::Liquid, G::Group2, 10, 201, V::LowRisk},
    {"A_Product5000", E::Piping, F::Liquid, G::Group2, 20, 250, V::LowRisk},
    {"A_ProductAbove5000", E::Piping, F::Liquid, G::Group2, 20, 250.5L, V::CategoryI},

    // B
    {"B_Dn26At501Bar", E::Piping, F::Liquid, G::Group1, 501, 26, V::CategoryIII},
    {"B_Dn26At500Bar", E::Piping, F::Liquid, G::Group1, 500, 26, V::CategoryII},
    {"B_Dn25At500Bar", E::Piping, F::Liquid, G::Group1, 500, 25, V::LowRisk},
    {"B_Product2000At10Bar", E::Piping, F::Liquid, G::Group1, 10, 200, V::LowRisk},
    {"B_ProductAbove2000At10Bar", E::Piping, F::Liquid, G::Group1, 10, 201, V::CategoryI},
    {"B_Dn25AtHighPressure", E::Piping, F::Liquid, G::Group1, 600, 25, V::LowRisk},

    // C
    {"C_TwoLitres", E::Fired, F::None, G::None, 5000, 2, V::LowRisk},
    {"C_Product50", E::Fired, F::None, G::None, 20, 2.5L, V::CategoryI},
    {"C_Product200At32Bar", E::Fired, F::None, G::None, 32, 6.25L, V::CategoryII},
    {"C_Product3000At32Bar", E::Fired, F::None, G::None, 32, 93.75L, V::CategoryIII},
    {"C_ProductAbove3000", E::Fired, F::None, G::None, 32, 94, V::CategoryIV},
    {"C_1000Litres", E::Fired, F::None, G::None, 3, 1000, V::CategoryIII},
    {"C_1001Litres", E::Fired, F::None, G::None, 2, 1001, V::CategoryIV},
    {"C_Above32Bar", E::Fired, F::None, G::None, 32.5L, 3, V::CategoryIV},

    // D
    {"D_Dn25", E::Piping, F::Gas, G::Group1, 5000, 25, V::LowRisk},
    {"D_Product1000", E::Piping, F::Gas, G::Group1, 10, 100, V::CategoryI},
    {"D_Dn101", E::Piping, F::Gas, G::Group1, 9, 101, V::CategoryII},
    {"D_Dn100HighPressure", E::Piping, F::Gas, G::Group1, 1000, 100, V::CategoryII},
    {"D_Product3500", E::Piping, F::Gas, G::Group1, 10, 350, V::CategoryII},
    {"D_ProductAbove3500", E::Piping, F::Gas, G::Group1, 11, 350, V::CategoryIII},

    // E
    {"E_Dn32", E::Piping, F::Gas, G::Group2, 5000, 32, V::LowRisk},
    {"E_Product1000", E::Piping, F::Gas, G::Group2, 25, 40, V::LowRisk},
    {"E_ProductAbove1000", E::Piping, F::Gas, G::Group2, 26, 40, V::CategoryI},
    {"E_Dn100", E::Piping, F::Gas, G::Group2, 1000, 100, V::CategoryI},
    {"E_Product3500", E::Piping, F::Gas, G::Group2, 25, 140, V::CategoryI},
    {"E_Dn250", E::Piping, F::Gas, G::Group2, 1000, 250, V::CategoryII},
    {"E_Product5000", E::Piping, F::Gas, G::Group2, 10, 500, V::CategoryII},
    {"E_ProductAbove5000", E::Piping, F::Gas, G::Group2, 11, 500, V::CategoryIII},

    // F
    {"F_Product25", E::Vessel, F::Gas, G::Group1, 12.5L, 2, V::LowRisk},
    {"F_Product200", E::Vessel, F::Gas, G::Group1, 100, 2, V::CategoryII},
    {"F_Product1000", E::Vessel, F::Gas, G::Group1, 500, 2, V::CategoryIII},
    {"F_HalfLitre1000Bar", E::Vessel, F::Gas, G::Group1, 1000, 0.5L, V::CategoryIII},
    {"F_HalfLitre1001Bar", E::Vessel, F::Gas, G::Group1, 1001, 0.5L, V::CategoryIV},

    // G
    {"G_OneLitre1000Bar", E::Vessel, F::Gas, G::Group2, 1000, 1, V::LowRisk},
    {"G_OneLitre1001Bar", E::Vessel, F::Gas, G::Group2, 1001, 1, V::CategoryIII},
    {"G_Product50", E::Vessel, F::Gas, G::Group2, 25, 2, V::LowRisk},
    {"G_Product200", E::Vessel, F::Gas, G::Group2, 100, 2, V::CategoryI},
    {"G_Product1000", E::Vessel, F::Gas, G::Group2, 500, 2, V::CategoryII},
    {"G_Product3000", E::Vessel, F::Gas, G::Group2, 1500, 2, V::CategoryIII},
    {"G_ProductAbove3000", E::Vessel, F::Gas, G::Group2, 1501, 2, V::CategoryIV},

    // H
    {"H_Product200At10Bar", E::Vessel, F::Liquid, G::Group1, 10, 20, V::LowRisk},
    {"H_ProductAbove200At10Bar", E::Vessel, F::Liquid, G::Group1, 10, 21, V::CategoryI},
    {"H_11Bar", E::Vessel, F::Liquid, G::Group1, 11, 20, V::CategoryII},
    {"H_OneLitre500Bar", E::Vessel, F::Liquid, G::Group1, 500, 1, V::LowRisk},
    {"H_OneLitre501Bar", E::Vessel, F::Liquid, G::Group1, 501, 1, V::CategoryII},
    {"H_TwoLitres500Bar", E::Vessel, F::Liquid, G::Group1, 500, 2, V::CategoryII},
    {"H_TwoLitres501Bar", E::Vessel, F::Liquid, G::Group1, 501, 2, V::CategoryIII},

    // J
    {"J_10Bar", E::Vessel, F::Liquid, G::Group2, 10, 1001, V::LowRisk},
    {"J_11Bar", E::Vessel, F::Liquid, G::Group2, 11, 1000, V::CategoryI},
    {"J_Product10000", E::Vessel, F::Liquid, G::Group2, 100, 100, V::LowRisk},
    {"J_500Bar", E::Vessel, F::Liquid, G::Group2, 500, 21, V::CategoryI},
    {"J_501Bar", E::Vessel, F::Liquid, G::Group2, 501, 20, V::CategoryII},
    {"J_TenLitres1000Bar", E::Vessel, F::Liquid, G::Group2, 1000, 10, V::LowRisk},
    {"J_TenLitres1001Bar", E::Vessel, F::Liquid, G::Group2, 1001, 10, V::CategoryI},
};

INSTANTIATE_TEST_SUITE_P(Table, NormrateRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormrateRules, ItemTextsRoundTrip)
{
    // None is left out of these loops because it is the answer for a text that matches no item, as
    // the checks below show.
    for (auto kind : {E::Vessel, E::Fired, E::Piping})
        EXPECT_EQ(equipmentFromText(itemText(kind)), kind);
    for (auto state : {F::Gas, F::Liquid})
        EXPECT_EQ(fluidFromText(itemText(state)), state);
    for (auto group : {G::Group1, G::Group2})
        EXPECT_EQ(groupFromText(itemText(group)), group);
    // Exact and case-sensitive.
    EXPECT_EQ(equipmentFromText("rohrleitung (i.S. §5 Z3)"), E::None);
    // A trailing blank already makes the text unknown, so callers must pass the item text
    // untrimmed and unpadded.
    EXPECT_EQ(equipmentFromText("Rohrleitung (i.S. §5 Z3) "), E::None);
    EXPECT_EQ(equipmentFromText(""), E::None);
}

// ---- The 6-byte real ----

TEST(NormrateReal48, Layout)
{
    using B = Real48::Bytes;
    // The first byte is the exponent plus 129, and zero there means the number zero. The other
    // five hold the mantissa from low to high without its leading one, with the sign in the top
    // bit of the last. So 10, which is 1.25 times 2^3, has exponent byte 0x84, and its fraction
    // 0.25 gives 0x20.
    EXPECT_EQ(Real48::fromExtended(1.0L).bytes(), (B{0x81, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48::fromExtended(-1.0L).bytes(), (B{0x81, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(Real48::fromExtended(0.5L).bytes(), (B{0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48::fromExtended(10.0L).bytes(), (B{0x84, 0, 0, 0, 0, 0x20}));
    EXPECT_EQ(Real48::fromExtended(0.0L).bytes(), (B{}));
    // Negative zero loses its sign, so zero has a single byte pattern.
    EXPECT_EQ(Real48::fromExtended(-0.0L).bytes(), (B{}));
    // The smallest magnitude: exponent byte 1, since 129 - 128 = 1.
    EXPECT_EQ(Real48::fromExtended(std::ldexp(1.0L, -128)).bytes(), (B{0x01, 0, 0, 0, 0, 0}));
    // The largest magnitude: forty one bits and exponent byte 0xFF. No pattern is set aside for
    // infinity or NaN.
    EXPECT_EQ(Real48::fromBytes(B{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).toExtended(),
              std::ldexp(static_cast<long double>((1ULL << 40) - 1), 87));
}

TEST(NormrateReal48, RoundsTo40BitsTiesAwayFromZero)
{
    struct Row {
        long double in;
        long double out;
    };
    // Stored values just above 1 are 2^-39 apart, so this lies exactly halfway between two of
    // them.
    const long double tie = 1.0L + std::ldexp(1.0L, -40);
    // One step below the tie for a long double with a 64-bit mantissa, the closest value that must
    // still round down.
    const long double below = tie - std::ldexp(1.0L, -63);
    // Rounding comes before the range check. The row just under 2^-128 rounds up into the range
    // and is kept, while 2^-129 becomes zero. At the top, values are 2^87 apart, so 2^127 - 2^86
    // is a tie, and the last row lies one step below it and rounds down to the largest value.
    const Row rows[] = {
        {tie, 1.0L + std::ldexp(1.0L, -39)},
        {-tie, -(1.0L + std::ldexp(1.0L, -39))},
        {below, 1.0L},
        {-below, -1.0L},
        {2.0L - std::ldexp(1.0L, -40), 2.0L},                     // carries into the exponent
        {0.8L, 0xCCCCCCCCCDp-40L},                                // stored just above 0.8
        {std::ldexp(1.0L - std::ldexp(1.0L, -41), -128), std::ldexp(1.0L, -128)},
        {std::ldexp(1.0L, -129), 0.0L},                           // below the range
        {-std::ldexp(1.0L, -129), 0.0L},
        {std::ldexp(1.0L, -16400), 0.0L},
        {std::ldexp(1.0L, 127) - std::ldexp(1.0L, 86) - std::ldexp(1.0L, 63),
         std::ldexp(static_cast<long double>((1ULL << 40) - 1), 87)},
    };
    for (const Row& row : rows) {
        // The cast to double serves only the label; the comparison below uses the full long
        // double.
        SCOPED_TRACE(static_cast<double>(row.in));
        EXPECT_EQ(Real48::fromExtended(row.in).toExtended(), row.out);
    }
}

TEST(NormrateReal48, Overflow)
{
    // Infinity and NaN have no place in the format and are reported as overflow too. The third row
    // lies below 2^127 but is a tie, and rounding away from zero takes it out of range.
    const long double rows[] = {
        std::ldexp(1.0L, 127),
        -std::ldexp(1.0L, 127),
        std::ldexp(1.0L, 127) - std::ldexp(1.0L, 86),  // rounds up to 2^127
        HUGE_VALL,
        -HUGE_VALL,
        std::nanl(""),
    };
    for (long double row : rows)
        EXPECT_THROW(Real48::fromExtended(row), FloatOverflowError) << static_cast<double>(row);
}

TEST(NormrateReal48, LoadsBackExactly)
{
    // Each value fits into 40 bits, the smallest and largest magnitudes among them, so nothing may
    // be lost. -12345.6875, for example, needs 18 bits.
    const long double values[] = {0xCCCCCCCCCDp-40L, 62.5L, 1.0L + std::ldexp(1.0L, -39), -12345.6875L,
                                  std::ldexp(1.0L, -128), std::ldexp(static_cast<long double>((1ULL << 40) - 1), 87)};
    for (long double v : values)
        EXPECT_EQ(Real48::fromExtended(v).toExtended(), v);
}

// ---- Typed numbers ----

TEST(NormrateNumberText, Values)
{
    struct Row {
        const char* text;
        const char* separator;
        long double value;
    };
    // An exponent too long for a 64-bit integer still gives zero and no error. In the long decimal
    // the digits stop just short of 1 + 2^-40; rounding straight to 40 bits would give 1, but the
    // extended value is already the tie and goes up to 1 + 2^-39. The last literal is split
    // because \xAB would take in the 5 as a hex digit.
    const Row rows[] = {
        {" 12 ", ",", 12},
        {"+1,5", ",", 1.5L},
        {"-2,25", ",", -2.25L},
        {"1E3", ",", 1000},
        {"1e+3", ",", 1000},
        {"25e-1", ",", 2.5L},
        {",5", ",", 0.5L},
        {"5,", ",", 5},
        {"0,8", ",", 0xCCCCCCCCCDp-40L},
        {"0.8", ".", 0xCCCCCCCCCDp-40L},
        {"007", ".", 7},
        {"1E-50", ",", 0},
        {"1E-99999999999999999999", ",", 0},
        // Extended first, then 40 bits: just below the tie, the extended value is the tie.
        {"1,000000000000909494701772928237915", ",", 1.0L + std::ldexp(1.0L, -39)},
        {"1\xD9\xAB" "5", "\xD9\xAB", 1.5L},  // a separator of more than one byte
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // An exception is recorded as a failure of its own row, named by the trace, and the
        // remaining rows still run.
        try {
            EXPECT_EQ(textToReal48(row.text, row.separator).toExtended(), row.value);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

}  // namespace
