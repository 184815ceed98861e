// The options of the benches that run the programs: a table of options,
// each with what it takes, parsed in one way, with one usage text and one
// message for a missing or bad value.
#pragma once

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What an option does with its value (empty for a flag): false when the
// value is no good, for want of `wants`.
struct Taker {
  std::string wants;
  std::function<bool(const std::string&)> take;
};

struct Option {
  std::string name;   // "--baud"
  std::string value;  // what it takes in the usage text ("N"); empty for a flag
  Taker taker;
};

// A whole number of at least 1, the whole text.
template <typename Number>
bool ParseCount(std::string_view text, Number& number) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || parsed < 1) return false;
  number = parsed;
  return true;
}

template <typename Number>
Taker Into(Number& target) {
  return {"a whole number of at least 1",
          [&target](const std::string& text) { return ParseCount(text, target); }};
}

inline Taker Into(std::filesystem::path& target) {
  return {"a folder", [&target](const std::string& text) {
            target = text;
            return !text.empty();
          }};
}

// A list of counts with commas between them: "1,4,16".
template <typename Number>
Taker Into(std::vector<Number>& target) {
  return {"whole numbers of at least 1 with commas between them",
          [&target](const std::string& text) {
            std::vector<Number> numbers;
            std::stringstream in(text);
            std::string item;
            while (std::getline(in, item, ',')) {
              if (!ParseCount(item, numbers.emplace_back())) return false;
            }
            if (numbers.empty()) return false;
            target = std::move(numbers);
            return true;
          }};
}

inline Taker Set(bool& flag) {
  return {"", [&flag](const std::string&) { return flag = true; }};
}

// Parses the command line of `bench` against `options`; on an unknown
// option, a missing or a bad value it says so on stderr and returns false.
inline bool ParseOptions(std::string_view bench, int argc, char** argv,
                         const std::vector<Option>& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&](const Option& o) { return o.name == word; });
    if (option == options.end()) {
      std::cerr << "usage: " << bench;
      for (const Option& o : options)
        std::cerr << " [" << o.name << (o.value.empty() ? "" : " ") << o.value << "]";
      std::cerr << "\n";
      return false;
    }
    std::string value;
    if (!option->value.empty()) {
      if (i + 1 == argc) {
        std::cerr << bench << ": " << word << " needs a value\n";
        return false;
      }
      value = argv[++i];
    }
    if (!option->taker.take(value)) {
      std::cerr << bench << ": " << word << " takes " << option->taker.wants << ", not \"" << value
                << "\"\n";
      return false;
    }
  }
  return true;
}

}  // namespace bench
