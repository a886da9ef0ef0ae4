/*
 * Turns one name into a series of visits: a folder is listed, sorted and walked depth first,
 * anything else goes straight to the callback. A listing failure reaches visit as an error number,
 * and the walk then goes on with the next entry of the folder above.
 */
#include "collection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

bool endswith(const std::string& name, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (name.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    // The cast keeps the argument of tolower() in its valid range. Only name is lowered, so suffix
    // must be lower case.
    const unsigned char c = static_cast<unsigned char>(name[name.size() - n + k]);
    if (std::tolower(c) != suffix[k]) return false;
  }
  return true;
}

std::string joined(const std::string& folder, const std::string& entry) {
  if (!folder.empty() && folder.back() == '/') return folder + entry;
  return folder + "/" + entry;
}

namespace fs = std::filesystem;

// A folder without the links among its entries.
bool isfolder(const std::string& path, bool followlink) {
  std::error_code failed;
  const fs::file_status status =
      followlink ? fs::status(path, failed) : fs::symlink_status(path, failed);
  return !failed && fs::is_directory(status);
}

void walkfolder(const std::string& folder,
                const std::function<void(const std::string&, int)>& visit) {
  std::error_code failed;
  std::vector<std::string> entries;
  fs::directory_iterator entry(folder, failed);
  for (; !failed && entry != fs::directory_iterator(); entry.increment(failed)) {
    entries.push_back(entry->path().filename().string());
  }
  // A listing that breaks off half way reports the folder alone; the names gathered so far are
  // dropped.
  if (failed) {
    visit(folder, failed.value());
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& name : entries) {
    const std::string path = joined(folder, name);
    // A link to a folder fails this test and is then judged by its name, like a file.
    if (isfolder(path, false)) {
      walkfolder(path, visit);
    } else if (ismidiname(name)) {
      visit(path, 0);
    }
  }
}

}  // namespace

bool ismidiname(const std::string& name) {
  return endswith(name, ".mid") || endswith(name, ".midi") || endswith(name, ".kar") ||
         endswith(name, ".rmi") || endswith(name, ".smf");
}

void walkcollection(const std::string& name,
                    const std::function<void(const std::string&, int)>& visit) {
  // A link named by the caller is followed, unlike those met inside a folder.
  if (name != "-" && isfolder(name, true)) {
    walkfolder(name, visit);
  } else {
    visit(name, 0);
  }
}
