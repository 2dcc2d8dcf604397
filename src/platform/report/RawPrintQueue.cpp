/*
 * Checks the queue name, starts the program with its argument list and feeds it the job through
 * standard input. The call blocks meanwhile, and a refused name, failed start, incomplete write,
 * timeout or bad exit ends in a ReportError.
 */
#include "RawPrintQueue.h"

#include "ReportError.h"

#include <QProcess>

namespace platform::report {

// A leading dash would let the name pass for an option. A name of 127 characters still passes, one
// of 128 does not.
bool isValidQueueName(const QString& queue) {
    if (queue.isEmpty() || queue.size() > 127 || queue.startsWith(QLatin1Char('-'))) return false;
    for (QChar c : queue) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('#') ||
            c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

// A count below 1 becomes 1: queue LX with 0 copies and no title gives -d LX -n 1 -o raw.
QStringList rawJobArguments(const RawJob& job) {
    QStringList args{QStringLiteral("-d"), job.queue, QStringLiteral("-n"), QString::number(std::max(1, job.copies)),
                     QStringLiteral("-o"), QStringLiteral("raw")};
    if (!job.title.isEmpty()) args << QStringLiteral("-t") << job.title;
    return args;
}

void sendRaw(const QByteArray& data, const RawJob& job) {
    if (!isValidQueueName(job.queue)) throw ReportError(QStringLiteral("Nome de fila de impressão inválido: %1").arg(job.queue));
    QProcess proc;
    proc.setProgram(job.program);
    proc.setArguments(rawJobArguments(job));
    proc.start(QIODevice::ReadWrite);
    if (!proc.waitForStarted(job.timeoutMs))
        throw ReportError(QStringLiteral("Não foi possível iniciar %1: %2").arg(job.program, proc.errorString()));
    // A write may take only part of the data, so the loop goes on from the count so far. Each wait
    // gets the full timeoutMs, which therefore does not limit the job as a whole.
    qint64 written = 0;
    while (written < data.size()) {
        qint64 n = proc.write(data.constData() + written, data.size() - written);
        if (n < 0) break;
        written += n;
        if (!proc.waitForBytesWritten(job.timeoutMs)) break;
    }
    // Marks the end of the input; a program reading to the end would otherwise wait until the
    // timeout.
    proc.closeWriteChannel();
    if (!proc.waitForFinished(job.timeoutMs)) {
        proc.kill();
        proc.waitForFinished(1000);
        throw ReportError(QStringLiteral("A impressão na fila %1 não terminou no tempo limite (%2).").arg(job.queue, job.program));
    }
    if (written < data.size())
        throw ReportError(QStringLiteral("Não foi possível enviar o trabalho à fila de impressão %1.").arg(job.queue));
    // The exit code means nothing after a crash, so the exit status is tested first.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        QString err = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
        throw ReportError(QStringLiteral("A impressão na fila %1 falhou (código %2): %3")
                              .arg(job.queue).arg(proc.exitCode()).arg(err));
    }
}

}  // namespace platform::report
