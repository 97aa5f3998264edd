// The command-line front end's answers as JSON (nlohmann): objects and arrays of strings, numbers and
// booleans, in the order they were added.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace bw::cli {

// text as a JSON string with its quotes; bytes that are not valid UTF-8 become U+FFFD, so the output always
// parses.
std::string JsonString(std::string_view text);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);  // inside an object, before its value
  JsonWriter& String(std::string_view value);
  JsonWriter& Integer(std::int64_t value);
  JsonWriter& Number(double value);  // finite values; others are written as null
  JsonWriter& Boolean(bool value);
  JsonWriter& Null();

  std::string text() const;

 private:
  nlohmann::ordered_json* Put(nlohmann::ordered_json value);
  nlohmann::ordered_json root_;
  std::vector<nlohmann::ordered_json*> open_;  // the containers being filled, innermost last
  std::string key_;
};

}  // namespace bw::cli
