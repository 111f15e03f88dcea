/*
 * Reads one line from the controlling terminal with echo off, whatever standard input and output
 * are connected to, and puts the terminal's settings back afterwards.
 */
#include "TerminalPassword.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tolmeca {

std::optional<QString> AskPasswordOnTerminal(const QString& prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios shown{};
    if (tcgetattr(tty, &shown) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios hidden = shown;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // With ECHO off, ECHONL still shows the newline, so later output starts on a fresh line.
    hidden.c_lflag |= ECHONL;
    const QByteArray text = prompt.toLocal8Bit();
    if (::write(tty, text.constData(), static_cast<size_t>(text.size())) < 0) {
        // Without the prompt the password can still be typed.
    }
    // TCSAFLUSH also drops input typed before this point, so it does not become part of the
    // password.
    tcsetattr(tty, TCSAFLUSH, &hidden);
    std::string typed;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n' && c != '\r')
        typed.push_back(c);
    tcsetattr(tty, TCSAFLUSH, &shown);
    ::close(tty);
    QString password = QString::fromLocal8Bit(typed.data(), static_cast<qsizetype>(typed.size()));
    std::fill(typed.begin(), typed.end(), '\0');
    return password;
}

} // namespace tolmeca
