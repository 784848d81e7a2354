#pragma once

#include "program_folder_rights.hpp"
#include "program_image.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft {

// With whose rights the installed daemon and settings program are started.
enum class StartRights {
    own, // this process's: its token is not elevated
    desktop_user, // those of the desktop shell's user; nothing is started without one
};

// What an installation writes and talks to beyond the machine's own folders and tools.
struct InstallerEnvironment {
    std::array<ProgramImage, 4> programs;
    std::string ffmpeg_url;
    std::chrono::milliseconds ffmpeg_timeout;
    std::function<int(std::string_view caption, std::string_view text, unsigned style)> message_box;
    // Starts an elevated copy of the installer with the parameters and waits
    // for it: its exit code, none when it did not start (a refused prompt).
    std::function<std::optional<uint32_t>(const std::string& parameters)> run_elevated_copy;
    // Starts an installed program and lets it go; a failure is passed over.
    std::function<void(const std::string& program, const std::vector<std::string>& arguments, StartRights rights)>
        start_program;
    // True unless this process's token says that it is not elevated.
    std::function<bool()> token_is_elevated;
    // Reads the rights of a file or folder in the program folder: read_security.
    SecurityLookup security_of;
};

// The product's ways: "runas" and a wait for the copy's end; a plain start, or
// one with the desktop user's token, in the program's folder.
[[nodiscard]] std::optional<uint32_t> run_elevated_copy_and_wait(const std::string& parameters);
void start_installed_program(const std::string& program, const std::vector<std::string>& arguments, StartRights rights);

// The product's: the embedded programs, the service's download location, real
// message boxes, elevation through the "runas" verb, real program starts and
// the process token.
[[nodiscard]] InstallerEnvironment product_environment();

// The exit code of an elevated copy that installed the programs. Any other
// code tells the first copy that nothing is to be started: 0, which every run
// ends with when it fails or something is thrown, or the code of a copy that
// crashed or was ended.
inline constexpr uint32_t INSTALLED_EXIT_CODE = 0x464C;
inline constexpr uint32_t NOT_INSTALLED_EXIT_CODE = 0;

// The three ways an installer run goes. The copy that the user started starts
// the daemon and, unless silent, shows the completion box and then starts the
// settings program; those two run with this process's own rights only when
// its token is not elevated, and otherwise with the desktop user's rights or
// not at all (the log-on entry starts the daemon at the next log-on).
enum class InstallerRole {
    // The elevation test failed: an elevated copy installs, and this copy then
    // starts the programs.
    first_copy,
    // The copy that the first one started elevated: installs and ends.
    elevated_copy,
    // The elevation test passed: installs, then starts the programs.
    started_elevated,
};

// The elevated copy is known by its switch; otherwise the elevation test decides.
[[nodiscard]] InstallerRole installer_role(const std::vector<std::string>& arguments);

// True when an argument, the program name included, asks for a silent update.
[[nodiscard]] bool is_silent_mode(const std::vector<std::string>& arguments);

// Installs the programs into the program folder, registers them and starts
// them as the role says. A failure to prepare the program folder or to write
// the program files, and anything thrown, ends the run with the failure box.
// The process's exit code: 0, but INSTALLED_EXIT_CODE from an elevated copy
// that installed the programs.
int run_installer(const std::vector<std::string>& arguments, const InstallerEnvironment& environment);

} // namespace frameloft
