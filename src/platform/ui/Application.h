#pragma once
// The application object: its title and the exception handler that every event reached from
// Qt runs inside. EAbort is the silent abort and is ignored; any other exception is shown in an
// error box with the application's title, its message ending in a period, as the class
// library shows it.
//
//   QObject::connect(button, &QPushButton::clicked, [this] { RunGuarded([this] { Click(); }); });

#include <exception>
#include <functional>
#include <string>

namespace tv {

class TApplication {
public:
    // Byte string in the system code page; defaults to the program's name.
    std::string Title() const;
    void SetTitle(const std::string& title) { title_ = title; }
    // Shows the exception as the error box does.
    void ShowException(const std::exception& e);
    // Handles the exception in flight (call inside a catch block).
    void HandleException();
    // Runs pending events (timers, deferred releases).
    void ProcessMessages();

private:
    std::string title_;
};

TApplication& Application();

// Creates the QApplication when the process has none (tests, tools); the host creates its own.
void EnsureApplication();

// Runs fn inside the application's exception handler; never throws.
void RunGuarded(const std::function<void()>& fn) noexcept;

// The text an error box shows for a message: a period is added unless the text ends in one
// (or in a character that sorts before it, such as "!" or a line break).
std::string ExceptionBoxText(const std::string& message);

}  // namespace tv
