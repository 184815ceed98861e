// The window's own texts: its title, the system's messages as the
// operator sees them, and the start-up texts of the controls that show a
// device's records.
#pragma once

#include <cstddef>
#include <string>

namespace app {

inline constexpr const char* kApplicationTitle = "Data Logger 1.1";

// Messages of the system, as the operator sees them.
namespace msg {
inline constexpr const char* kPortUsed = "Port is already used";
inline constexpr const char* kMemoryError = "Memory error - try later";
inline constexpr const char* kErrorAddress = "Error address";
inline constexpr const char* kReadSuccessful = "read successful";
inline constexpr const char* kReadError = "read error";
inline constexpr const char* kMax255 = "przekroczona warto\u015B\u0107 maksymalna 255.";
inline constexpr const char* kMax3000 = "przekroczona warto\u015B\u0107 maksymalna 3000.";
inline constexpr const char* kAreYouSure = "             Are you sure?";
inline constexpr const char* kProbeConfirmTitle = "DIZ1.1";
// A request that got not one byte back: "No answer from address 254 on com5".
inline std::string NoAnswer(int address, const std::string& port_name) {
  return "No answer from address " + std::to_string(address) + " on " + port_name;
}
// The one-wire search ended at its count limit.
inline std::string SensorSearchLimit(std::size_t limit) {
  return "Sensor search stopped at its limit of " + std::to_string(limit) + " codes";
}
}  // namespace msg

// Start-up texts of the controls that show a device's records; a search
// that nobody answers puts them back.
namespace startup {
inline constexpr const char* kNoEntry = "empty";  // ComboBox1, memory, onewire
inline constexpr const char* kLoggerState = "data logger state";
inline constexpr const char* kMeasurementNumber = "0";
inline constexpr const char* kSecondCounter = "LAbel46";
inline constexpr const char* kSensorSerial = "FFFFFF";
inline constexpr const char* kModbusAddress = "100";
}  // namespace startup

}  // namespace app
