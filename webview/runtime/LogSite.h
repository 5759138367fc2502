// Where a log statement stands, worked out at compile time: its source file name and the qualified name of
// its function. Both modules' log statements use it.
#pragma once

#include <cstddef>

namespace qvlog {

// The file name after its last '\\' or '/'.
constexpr const char* SourceUnit(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

template <std::size_t N>
struct FunctionName {
  char text[N] = {};
};

constexpr bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

// "operator" as a name of its own, not inside a longer identifier.
constexpr bool IsOperatorAt(const char* signature, std::size_t i) {
  if (!StartsWith(signature + i, "operator")) return false;
  char before = i == 0 ? ' ' : signature[i - 1];
  char after = signature[i + 8];
  bool identifierAfter = after == '_' || (after >= '0' && after <= '9') || (after >= 'a' && after <= 'z') ||
                         (after >= 'A' && after <= 'Z');
  return (before == ' ' || before == ':') && !identifierAfter;
}

// Where the parameter list of a function signature opens; `nameStart` is set to the start of the qualified name.
constexpr std::size_t ParameterListStart(const char* signature, std::size_t length, std::size_t& nameStart) {
  int depth = 0;
  for (std::size_t i = 0; i < length; ++i) {
    char c = signature[i];
    if (depth == 0 && IsOperatorAt(signature, i)) {
      std::size_t j = i + 8;
      if (StartsWith(signature + j, "()")) j += 2;
      while (j < length && signature[j] != '(') ++j;
      return j;
    }
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (c == ' ' && depth == 0)
      nameStart = i + 1;
    else if (c == '(' && depth == 0)
      return i;
  }
  return length;
}

// "static void ns::C<T>::Run(int) const [with T = int]" -> "ns::C<T>::Run". Inside a lambda GCC names the
// enclosing function first ("C::Run(int)::<lambda()>"), which is the name wanted.
template <std::size_t N>
constexpr FunctionName<N> QualifiedName(const char (&signature)[N]) {
  std::size_t start = 0;
  std::size_t end = ParameterListStart(signature, N - 1, start);
  FunctionName<N> name;
  for (std::size_t i = start; i < end; ++i) name.text[i - start] = signature[i];
  return name;
}

}  // namespace qvlog
