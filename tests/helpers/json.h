// A small strict JSON parser for the tests and the fuzz targets: a value
// tree of null, booleans, numbers, strings, arrays and objects (keys in the
// order read), equality as JSON means it (numbers by value, objects
// whatever the order of their keys), and printing for failed expectations.
#ifndef TONVIA_TESTS_JSON_H
#define TONVIA_TESTS_JSON_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testing_tonvia {

class Json {
 public:
  enum Kind { INVALID, NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };

  Json() = default;  // invalid: what a failed parse gives
  Json(std::nullptr_t) : kind_(NUL) {}
  Json(bool value) : kind_(BOOLEAN), boolean_(value) {}
  Json(long long value)
      : kind_(NUMBER), integer_(true), int_(value), double_(static_cast<double>(value)) {}
  Json(int value) : Json(static_cast<long long>(value)) {}
  Json(long value) : Json(static_cast<long long>(value)) {}
  Json(unsigned value) : Json(static_cast<long long>(value)) {}
  Json(unsigned long value) : Json(static_cast<long long>(value)) {}
  Json(unsigned long long value) : Json(static_cast<long long>(value)) {}
  Json(double value) : kind_(NUMBER), double_(value) {}
  Json(const char* text) : kind_(STRING), string_(text) {}
  Json(std::string text) : kind_(STRING), string_(std::move(text)) {}

  static Json array() { return Json(ARRAY); }
  static Json object() { return Json(OBJECT); }
  // The value of the whole text, or an invalid value when the text is not
  // exactly one JSON value (surrounding white space allowed).
  static Json parse(const std::string& text);

  Kind kind() const { return kind_; }
  bool valid() const { return kind_ != INVALID; }
  bool is_null() const { return kind_ == NUL; }
  bool is_object() const { return kind_ == OBJECT; }
  bool is_array() const { return kind_ == ARRAY; }
  bool is_string() const { return kind_ == STRING; }
  bool is_number() const { return kind_ == NUMBER; }
  bool is_boolean() const { return kind_ == BOOLEAN; }
  // A number written without fraction and exponent.
  bool is_integer() const { return kind_ == NUMBER && integer_; }

  bool boolean() const { return boolean_; }
  int64_t integer() const { return integer_ ? int_ : static_cast<int64_t>(double_); }
  double number() const { return double_; }
  const std::string& string() const { return string_; }
  // Elements of an array, or the values of an object in order.
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Json& operator[](size_t index) const;
  const Json& operator[](int index) const { return (*this)[static_cast<size_t>(index)]; }
  // The member of an object; an invalid value when it has none.
  const Json& operator[](const std::string& key) const;
  // The member, added at the end when there is none.
  Json& operator[](const std::string& key);
  Json& operator[](const char* key) { return (*this)[std::string(key)]; }
  const Json& operator[](const char* key) const { return (*this)[std::string(key)]; }
  bool contains(const std::string& key) const;
  const std::vector<std::string>& keys() const { return keys_; }
  void push_back(Json value) { items_.push_back(std::move(value)); }

  std::vector<Json>::const_iterator begin() const { return items_.begin(); }
  std::vector<Json>::const_iterator end() const { return items_.end(); }

  // The value as compact JSON text.
  std::string dump() const;

  friend bool operator==(const Json& a, const Json& b);
  friend bool operator!=(const Json& a, const Json& b) { return !(a == b); }

 private:
  explicit Json(Kind kind) : kind_(kind) {}
  friend class JsonParser;
  Kind kind_ = INVALID;
  bool boolean_ = false;
  bool integer_ = false;
  int64_t int_ = 0;
  double double_ = 0;
  std::string string_;
  std::vector<Json> items_;       // elements, or the members' values
  std::vector<std::string> keys_;  // the members' keys, beside items_
};

std::ostream& operator<<(std::ostream& out, const Json& value);

}  // namespace testing_tonvia

#endif
