// Test support for the reader in a real window: build/orvane started under
// tests/xvfb-run.sh (a private X server) in the working directory, shell
// commands against its display (xdotool, xprop, ImageMagick), and
// screenshots read back as pixels.
#pragma once

#include "files.h"
#include "tool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace support {

// What the shell command printed, without the trailing line ends.
inline std::string run(const std::string& command)
{
    std::string out = run_piped(command).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// A PNG read back through ImageMagick's binary PPM (shot.ppm in the working
// directory); an empty image when it cannot be read.
inline Image read_image(const std::string& png)
{
    Image image;
    run("/usr/bin/convert " + png + " -depth 8 shot.ppm");
    Bytes b = read_bytes("shot.ppm");
    b.push_back(0);  // sscanf stops here
    int maxValue = 0, used = 0;
    if (b.size() < 17 || sscanf((const char*)b.data(), "P6 %d %d %d%n", &image.width, &image.height,
                                &maxValue, &used) != 3)
        return Image();
    b.pop_back();
    size_t at = (size_t)used + 1;
    if (image.width <= 0 || image.height <= 0 ||
        b.size() < at + (size_t)image.width * image.height * 3)
        return Image();
    for (int i = 0; i < image.width * image.height; i++, at += 3)
        image.pixels.push_back((uint32_t)b[at] << 16 | (uint32_t)b[at + 1] << 8 | b[at + 2]);
    return image;
}

// The reader window's title ("ARTICLE — Orvane #5", "ARTICLE - Orvane #5" in
// the Latin-1 WM_NAME that xdotool reads) as an xdotool pattern: never the
// launcher's plain "Orvane #5".
const char kReaderTitle[] = " (-|\xE2\x80\x94) Orvane #5$";

// The reader in a process group of its own under a private X server.
struct XReader {
    pid_t pid = -1;
    std::string display;
    std::string arguments;   // words for the reader's command line (shell-quoted)
    std::string screen;      // the X screen, WIDTHxHEIGHTxDEPTH; empty: 1024x768x24
    std::string folder;      // where the reader starts; empty: the working directory

    // Starts the reader (its standard output into stdout.txt, its standard
    // error into stderr.txt, both in the working directory) and waits up to
    // ten seconds for the X server's display name; prepare runs in the child
    // before the server starts (environment changes).
    template <class Prepare>
    void start(Prepare prepare)
    {
        char here[4096];
        std::string cwd = getcwd(here, sizeof here) ? here : ".";
        launch("echo \"$DISPLAY\" > '" + cwd + "/display.txt'; exec " + ORVANE_BINARY_DIR "/orvane " +
                   arguments + " > '" + cwd + "/stdout.txt' 2> '" + cwd + "/stderr.txt'",
               prepare);
    }

    // Runs the shell command under a private X server (of the screen's
    // size, in the folder when they are set), in a process group of its
    // own, and waits for the display name it writes.
    template <class Prepare>
    void launch(const std::string& command, Prepare prepare)
    {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (!screen.empty())
                setenv("XVFB_SCREEN", screen.c_str(), 1);
            if (!folder.empty() && chdir(folder.c_str()) != 0)
                _exit(126);
            prepare();
            execl("/bin/bash", "bash", ORVANE_SOURCE_DIR "/tests/xvfb-run.sh", "bash", "-c",
                  command.c_str(), (char*)nullptr);
            _exit(127);
        }
        setpgid(pid, pid);
        for (int i = 0; i < 200 && display.empty(); i++) {
            pause_ms(50);
            display = read_text("display.txt");
            while (!display.empty() && display.back() == '\n')
                display.pop_back();
        }
    }
    void start()
    {
        start([] {});
    }

    // Starts the reader in folder (relative to the working directory, which
    // keeps stdout.txt and stderr.txt) with the command line's arguments.
    template <class Prepare>
    void start_in(const std::string& folder, Prepare prepare, const std::string& arguments = "")
    {
        std::string command = std::string("echo \"$DISPLAY\" > display.txt; cd '") + folder + "' && exec " +
                              ORVANE_BINARY_DIR "/orvane " + arguments +
                              " > \"$OLDPWD/stdout.txt\" 2> \"$OLDPWD/stderr.txt\"";
        launch(command, prepare);
    }

    // Waits up to ten seconds for the reader's window, pressing START on
    // the launcher (Return) now and then; its id, or "" when none came.
    std::string wait_for_window(const std::string& title = kReaderTitle)
    {
        std::string window;
        for (int i = 0; i < 200 && window.empty(); i++) {
            pause_ms(50);
            window = x("xdotool search --name '" + title + "' 2>/dev/null | head -n1");
            if (window.empty() && i % 10 == 9)
                x("xdotool mousemove 20 20 key Return 2>/dev/null");
        }
        return window;
    }

    // The shell command run against the reader's display.
    // Under a time limit: an X client that never returns would otherwise hold
    // the test until CTest's own limit, far past any step's patience.
    std::string x(const std::string& command) const
    {
        std::string quoted;
        for (char c : command)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return run("DISPLAY=" + display + " timeout -k 5 60 sh -c '" + quoted + "'");
    }

    // Waits for the reader to end: the exit status as the shell reports it,
    // or -1 after the time-out.
    int wait_for_end(int ms)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pause_ms(50);
        }
        return -1;
    }

    bool still_running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }

    // Ends the reader and its X server, if still there.
    void stop()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        display.clear();
        remove("display.txt");
    }

    // What the reader printed.
    std::string output() const { return read_text("stdout.txt"); }
    std::string errors() const { return read_text("stderr.txt"); }
};

}  // namespace support
