#pragma once

#include "common/handle.hpp"
#include "ffmpeg/held_program.hpp"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace frameloft {

// What others could do with the right to change an object: rewrite a file, or
// put files into a folder and take them out of it.
enum class Guarded { File, Folder };

// True when only this user, the administrators, the system and TrustedInstaller
// can change the object that the descriptor (its owner and DACL) protects: the
// owner is one of them, since an owner may always rewrite the DACL, and no ACE
// that applies to the object itself allows anyone else to write, append,
// delete, or change its permissions or its owner (for a folder: to add files or
// folders, or to delete what it holds), generic rights included. A descriptor
// without a DACL, or with a NULL one, allows everyone everything. Deny ACEs are
// not relied on: a right denied to one group may reach a user through another.
[[nodiscard]] bool only_trusted_can_change(PSECURITY_DESCRIPTOR descriptor, Guarded guarded);

// The owner and DACL of an open file or folder; empty when they cannot be read.
[[nodiscard]] UniqueLocal read_security(HANDLE object);

// How find_ffmpeg reads the places outside the program folder. Tests put
// made-up answers in, since Wine makes every descriptor up from the Unix file
// mode and shows links to files as plain files.
struct PlaceReader {
    // The owner and DACL of a file or folder, open at its own path (links resolved).
    std::function<UniqueLocal(HANDLE object, const std::string& path)> security_of;
    // The attributes of the entry at path itself, a link not followed;
    // INVALID_FILE_ATTRIBUTES when they cannot be read.
    std::function<DWORD(const std::string& path)> attributes_of;
};

// The reader of the product: the system's answers.
[[nodiscard]] PlaceReader system_place_reader();

// find_ffmpeg with the places outside the program folder read through reader.
std::optional<HeldProgram> find_ffmpeg(const PlaceReader& reader);

} // namespace frameloft
