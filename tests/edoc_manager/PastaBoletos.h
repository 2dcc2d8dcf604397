#pragma once
// The boleto form's files in a temporary folder of the tests' own, TMPDIR put back afterwards.
// One folder serves the whole program: the module's private work folder is made inside it
// once and must outlive each test.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace edoctest {

class PastaBoletos {
public:
    PastaBoletos() : antes_(qgetenv("TMPDIR"))
    {
        static QTemporaryDir pasta;
        qputenv("TMPDIR", pasta.path().toLocal8Bit());
    }
    ~PastaBoletos()
    {
        if (antes_.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", antes_);
    }
    PastaBoletos(const PastaBoletos&) = delete;
    PastaBoletos& operator=(const PastaBoletos&) = delete;

private:
    QByteArray antes_;
};

}  // namespace edoctest
