#pragma once
// Raw jobs for a print queue (matrix printers): the bytes go to the queue unchanged
// through the system's `lp`, started with an argument list and never through a shell.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::report {

struct RawJob {
    QString queue;
    int copies = 1;
    QString title;
    QString program = QStringLiteral("lp");
    int timeoutMs = 60000;
};

// A queue name as CUPS allows it; anything else is refused before a process starts.
bool isValidQueueName(const QString& queue);
QStringList rawJobArguments(const RawJob& job);
// Raises ReportError when the queue name is refused, the program does not start or it
// reports failure.
void sendRaw(const QByteArray& data, const RawJob& job);

}  // namespace platform::report
