#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "normrate/Real48.h"

namespace normrate {

enum class EquipmentKind { None, Vessel, Fired, Piping };
enum class FluidState { None, Gas, Liquid };
enum class FluidGroup { None, Group1, Group2 };

enum class Verdict { NotSubject, LowRisk, CategoryI, CategoryII, CategoryIII, CategoryIV };

// Item texts as the lists show them (UTF-8); None has the empty text.
std::string_view itemText(EquipmentKind kind);
std::string_view itemText(FluidState state);
std::string_view itemText(FluidGroup group);

// Exact, case-sensitive match of a list's text; anything else is None.
EquipmentKind equipmentFromText(std::string_view text);
FluidState fluidFromText(std::string_view text);
FluidGroup groupFromText(std::string_view text);

std::string_view verdictText(Verdict verdict);

// P in bar, S the nominal size (mm) for piping, else the volume (l), both as
// loaded from the 6-byte real. No verdict when no rule set applies.
std::optional<Verdict> Classify(EquipmentKind equipment, FluidState fluid, FluidGroup group,
                                long double p, long double s);

enum class MessageKind {
    Information,      // caption "Information"
    Error,            // caption "Fehler"
    ConversionError,  // caption: the application title
    Overflow,         // caption: the application title
};

struct Message {
    MessageKind kind;
    std::string text;  // complete, as shown
};

struct Outcome {
    std::optional<Verdict> verdict;
    std::optional<Message> message;
    // The converted numbers, as far as conversion got.
    std::optional<Real48> pressure;
    std::optional<Real48> size;
};

struct Inputs {
    EquipmentKind equipment = EquipmentKind::None;
    FluidState fluid = FluidState::None;
    FluidGroup group = FluidGroup::None;
    std::string pressureText;
    std::string sizeText;
};

// From the raw inputs to a verdict, a message, or neither.
Outcome evaluate(const Inputs& inputs, std::string_view decimalSeparator);

}  // namespace normrate
