// A real X server for the tests of the gui dialog host, and the tools that play the
// person at it: Xvfb (started and stopped by each test, on a display number that the
// server picks free itself with -displayfd), xdotool to find windows and type, xprop to
// read window properties, ImageMagick to take screenshots and tesseract to read them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace guitest {

// The outcome of a tool run to its end.
struct ToolRun {
    int status = -1;      // exit status, -1 when it did not end in time
    std::string output;   // its standard output
};

// Runs a program (found on PATH) with arguments and environment, waiting at most the time.
ToolRun RunTool(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// Whether a program is on PATH.
bool HaveProgram(const std::string& name);

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of this size; false (with the reason in *problem) when
    // it does not come up.
    bool Start(std::string* problem, const std::string& screen = "1024x768");
    // Stops it (and its window manager), as the destructor does.
    void Stop();
    // Starts openbox on it and waits until it manages windows; false (with the reason)
    // when it is not installed or does not come up.
    bool StartWindowManager(std::string* problem);
    const std::string& display() const { return display_; }
    // The environment for X clients of this server: DISPLAY and the settings that keep
    // the toolkit from reaching for a session bus that a test machine lacks.
    std::vector<std::string> ClientEnvironment() const;

    // The id of a visible window whose title matches the regular expression, waiting up
    // to the time; empty when none appears.
    std::string WaitForWindow(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether no visible window has a matching title, waiting up to the time.
    bool WaitForNoWindow(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Gives a window the keyboard focus and types text, or presses keys (xdotool names).
    bool Type(const std::string& window, const std::string& text);
    bool Keys(const std::string& window, const std::vector<std::string>& keys);
    // Types, or presses keys, wherever the keyboard goes now: to the window with the
    // focus, or to a window that holds the keyboard.
    bool TypeHere(const std::string& text);
    bool KeysHere(const std::vector<std::string>& keys);
    // Gives a window the focus, as a program that takes it does.
    bool Focus(const std::string& window);
    // The window that has the keyboard focus (as xdotool names windows), waiting up to
    // the time for it to be `expected` when that is given; empty when none has it.
    std::string FocusedWindow(const std::string& expected = "",
                              std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Every property of every window, as xprop prints them.
    std::string AllWindowProperties();
    // A screenshot of the whole screen, or of one window; false when none was taken.
    bool Screenshot(const std::string& path, const std::string& window = "");
    // The text that OCR reads in a screenshot (enlarged and made black on white first).
    std::string ReadText(const std::string& png);
    // Window geometry on the screen: x, y, width, height; of the window itself, and of
    // the frame that a window manager puts around it (the window's own without one).
    bool Geometry(const std::string& window, int* x, int* y, int* width, int* height);
    bool FrameGeometry(const std::string& window, int* x, int* y, int* width, int* height);

private:
    ToolRun Tool(const std::vector<std::string>& command);

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
    std::string scratch_;   // a directory of this server's own for screenshots
};

// A program the test starts and stops, its standard output read line by line.
class Child {
public:
    Child() = default;
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts it with exactly this environment; its standard error goes to errorFile.
    bool Start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& errorFile);
    // The next line of its output; empty on end of output or time-out.
    std::string ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits for its end; the exit status, or -1 (after a kill) when it did not end in time.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

// A session bus of the test's own, on which the toolkit's accessibility bridge starts its
// bus and registry (at-spi), so that a test reads the accessibility tree as a screen
// reader does. The bus and what it started go with the object: the test process takes
// the services that the bus leaves behind as its own children, and reaps them.
class AccessibilityBus {
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Starts the bus, and so the services it starts, with this environment (the X server's
    // clients': a runtime directory of their own keeps the accessibility bus's socket
    // apart from other tests'); false (with the reason) where dbus-daemon or the
    // accessibility services are missing.
    bool Start(std::string* problem, const std::vector<std::string>& environment);
    // The entries that give a program this bus and the bridge (NO_AT_BRIDGE removed).
    std::vector<std::string> Environment() const;

private:
    pid_t bus_ = -1;
    std::string address_;
};

// The host program that a process started: its child named vlm-dialog-host; -1 for none.
pid_t HostProgramOf(pid_t application);

// Counts the marks drawn in a region of a screenshot: dark connected shapes of one size
// in a row, as the password characters of a field are drawn.
int CountMarks(const std::string& png, int x, int y, int width, int height);

}
