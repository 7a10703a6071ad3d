/*
 * Looks up a program name along a colon-separated list of directories. The lookup splits the list,
 * joins each element with the name and returns the first candidate that passes the file check, so
 * the order of the list decides. It reads no environment itself: the caller passes the value in,
 * and the last two functions supply one.
 */
#include "common/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kov::common {

std::vector<std::string> split_search_path(std::string_view value) {
  std::vector<std::string> elements;
  size_t start = 0;
  while (true) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) {
      // Reached also after a trailing colon, where the rest is empty: "/bin:" gives "/bin" and "".
      elements.emplace_back(value.substr(start));
      return elements;
    }
    elements.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
}

std::string join_search_element(std::string_view element, std::string_view name) {
  if (element.empty()) return "./" + std::string(name);
  std::string joined(element);
  if (joined.back() != '/') joined.push_back('/');
  joined += name;
  return joined;
}

bool is_executable_file(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  // One execute bit of owner, group or others is enough, whoever this process runs as.
  return S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0;
}

std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   std::optional<std::string_view> path_value) {
  if (!path_value) return std::nullopt;
  for (const std::string& element : split_search_path(*path_value)) {
    std::string candidate = join_search_element(element, name);
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string default_search_path() {
  const size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string value(size, '\0');
  ::confstr(_CS_PATH, value.data(), size);
  // The size confstr returns counts the terminating NUL, which must not stay in the string.
  value.resize(size - 1);
  return value;
}

std::optional<std::string> search_path_value() {
  const char* value = std::getenv("PATH");
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace kov::common
