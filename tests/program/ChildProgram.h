#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tolmeca {

// One run of a child program, with its own settings and data folders so
// that nothing of the user's is read or written.
struct ChildRun
{
    int ExitCode = -1;
    QByteArray Output;
    QByteArray Errors;
};

// `leftOut` names variables the child does not get, such as those that say
// where a display is.
inline ChildRun RunChild(const QString& program, const QStringList& arguments, const QString& homeFolder,
                         const QStringList& leftOut = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homeFolder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), homeFolder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& name : leftOut)
        environment.remove(name);
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    ChildRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.Output = child.readAllStandardOutput();
    run.Errors = child.readAllStandardError();
    return run;
}

// The file's bytes as a digest, or empty when it does not exist.
inline QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace tolmeca
