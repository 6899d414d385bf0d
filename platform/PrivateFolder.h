// Whether a folder that job files are written into belongs to the user alone.
#pragma once

#include <string>

namespace kerfline {

// Empty when path is a folder (not a link to one) owned by the user running the program and
// writable by nobody else; otherwise what is wrong with it, in words for the user. On Windows
// the work folder lies in the user's own temp folder and is taken as it is.
std::string PrivateFolderProblem(const std::string& path);

}  // namespace kerfline
