// normrate's conversion of a typed number: any text converts, or fails with
// the conversion or overflow error; a converted value survives the trip
// through the 80-bit extended type unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "normrate/Classification.h"
#include "normrate/NumberText.h"
#include "normrate/Real48.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the decimal separator and the equipment.
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view separator = (choice & 1) ? "," : ".";
    try {
        const normrate::Real48 value = normrate::textToReal48(text, separator);
        if (normrate::Real48::fromExtended(value.toExtended()) != value)
            std::abort();
    } catch (const normrate::InvalidFloatError&) {
    } catch (const normrate::FloatOverflowError&) {
    }

    normrate::Inputs inputs;
    inputs.equipment = static_cast<normrate::EquipmentKind>((choice >> 1) % 4);
    inputs.fluid = static_cast<normrate::FluidState>((choice >> 3) % 3);
    inputs.group = static_cast<normrate::FluidGroup>((choice >> 5) % 3);
    const std::size_t half = text.find('\t');
    inputs.pressureText = std::string(text.substr(0, half));
    if (half != std::string_view::npos)
        inputs.sizeText = std::string(text.substr(half + 1));
    normrate::evaluate(inputs, separator);
    return 0;
}
