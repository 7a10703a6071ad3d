/*
 * Walks a colon-separated list of directories, joins the name to each and returns the first path
 * that passes the file checks. An absent list is replaced by the system default, while an empty
 * one counts as a single empty element.
 */
#include "client/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kov::client {
namespace {

std::string default_search_path() {
  // This call only asks for the size, which includes the terminating null; 0 means that there is
  // no value.
  const size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string value(size, '\0');
  ::confstr(_CS_PATH, value.data(), size);
  // Drops the null: a size of 14 leaves the 13 characters of "/bin:/usr/bin".
  value.resize(size - 1);
  return value;
}

bool is_executable_file(const std::string& path) {
  // c_str() would end at an embedded null, so a shorter path would be tested than the one
  // returned.
  if (path.find('\0') != std::string::npos) return false;
  struct stat status;
  // stat follows symbolic links, so a link to a regular file counts. Directories are refused here
  // because they can pass the access test too.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

std::string join_element(std::string_view element, std::string_view name) {
  if (element.empty()) return "./" + std::string(name);
  std::string joined(element);
  if (joined.back() != '/') joined.push_back('/');
  joined += name;
  return joined;
}

}  // namespace

std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   const std::optional<std::string>& path_value) {
  const std::string value = path_value ? *path_value : default_search_path();
  size_t start = 0;
  for (;;) {
    const size_t end = value.find(':', start);
    // "/a::/b" gives "/a", an empty element and "/b"; a trailing colon gives one more empty
    // element at the end.
    const std::string_view element = std::string_view(value).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = join_element(element, name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

std::optional<std::string> process_search_path() {
  const char* value = std::getenv("PATH");
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace kov::client
