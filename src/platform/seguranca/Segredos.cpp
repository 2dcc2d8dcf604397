/*
 * Secrets are read from the environment or an ini file; they key a reversible text scrambler and
 * seal stored texts with an HMAC. Sela scrambles a text and appends the HMAC of its plain form;
 * AbreSelado cuts at the last colon, unscrambles, computes the HMAC again and compares. Both go
 * through Embaralha, whose working key ends with the configured scrambler key. The settings are
 * looked up again on each call, so a stored text comes back only while the same keys are
 * configured.
 */
#include "platform/seguranca/Segredos.h"

#include "platform/data/Errors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>

#include <cctype>

namespace platform::seguranca {

using platform::data::ConversionError;
using platform::data::DataError;

QString LeSegredo(const char* variavel, const QString& chaveArquivo, const QString& recusa)
{
    // A variable that is set wins even when its value is empty: the file is then not looked at.
    if (qEnvironmentVariableIsSet(variavel)) return qEnvironmentVariable(variavel);
    QString arquivo = qEnvironmentVariable("NORVA_SETTINGS_FILE");
    // applicationDirPath needs a QCoreApplication, so before one exists only NORVA_SETTINGS_FILE
    // can name a file.
    if (arquivo.isEmpty() && QCoreApplication::instance())
        arquivo = QCoreApplication::applicationDirPath() + QStringLiteral("/norva.ini");
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return QString();
    const QString segredo = QSettings(arquivo, QSettings::IniFormat).value(chaveArquivo).toString();
    // A secret is taken from a file only while no one else can read that file.
    if (!segredo.isEmpty() && (QFile::permissions(arquivo) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        throw DataError(QStringLiteral("O arquivo de configuração \"%1\" pode ser lido por outros usuários; %2").arg(arquivo, recusa));
    return segredo;
}

namespace {

// The scrambler's key; never shown.
QString chaveEmbaralhador()
{
    const QString key = LeSegredo("NORVA_SCRAMBLE_KEY", QStringLiteral("Security/ScrambleKey"),
                                  QStringLiteral("a chave de embaralhamento de textos não é lida dele."));
    if (key.isEmpty())
        throw DataError(QStringLiteral("A chave de embaralhamento de textos não está configurada (NORVA_SCRAMBLE_KEY)."));
    for (const QChar c : key)
        if (c.unicode() < 32 || c.unicode() > 126)
            throw DataError(QStringLiteral("A chave de embaralhamento de textos configurada é inválida: "
                                           "use apenas caracteres ASCII imprimíveis."));
    return key;
}

QString hex2(int value) { return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

int readHex2(const QString& text, qsizetype at)
{
    // Near the end of the text mid returns fewer than two characters, which the size check
    // refuses. The digits are tested one by one because toInt alone would also take a sign, as in
    // "+A".
    const QString pair = text.mid(at, 2);
    bool ok = pair.size() == 2;
    for (const QChar c : pair) ok = ok && c.unicode() < 128 && std::isxdigit(c.unicode());
    if (!ok) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(pair));
    return pair.toInt(nullptr, 16);
}

}  // namespace

QString Embaralha(const QString& Modo, const QString& Texto, const QString& Chave)
{
    if (Modo != QLatin1String("E") && Modo != QLatin1String("D")) return {};
    // chaveEmbaralhador throws rather than return an empty key, so k has at least one character
    // for keyCode to read.
    const QString k = Chave + chaveEmbaralhador();
    for (const QChar c : k)
        if (c.unicode() > 255) throw ConversionError(QStringLiteral("A chave de embaralhamento só aceita caracteres de um byte."));
    const qsizetype l = k.size();
    qsizetype p = 0;
    // p counts from 1 and goes back to 1 after the last character: a key of three gives positions
    // 1, 2, 3, 1. Both modes call this once per character of text, which keeps them in step.
    auto keyCode = [&]() {
        p = p >= l ? 1 : p + 1;
        return int(k.at(p - 1).unicode());
    };

    if (Modo == QLatin1String("E")) {
        // Codes 0 and above 254 would not come back from "D"; refuse them rather than lose them.
        for (const QChar c : Texto)
            if (c.unicode() < 1 || c.unicode() > 254)
                throw ConversionError(QStringLiteral("O texto contém caracteres que não podem ser embaralhados."));
        // The random start, written as the first pair, lets the same text scramble differently
        // from one call to the next.
        int s = int(QRandomGenerator::global()->bounded(256));
        QString out = hex2(s);
        for (const QChar c : Texto) {
            // Each code depends on the scrambled one before it. With s = 100, 'A' (65) and key
            // code 75: (100 + 65) % 255 = 165, and 165 ^ 75 = 238, written "EE".
            s = ((s + c.unicode()) % 255) ^ keyCode();
            out += hex2(s);
        }
        return out;
    }

    int prev = readHex2(Texto, 0);
    // Two digits are what "E" gives for an empty text, which comes back empty. An odd
    // count of digits never comes from "E": refused, rather than reading a lone last digit
    // or dropping it.
    if (Texto.size() == 2) return {};
    if (Texto.size() % 2 != 0) throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(Texto.right(1)));
    QString out;
    for (qsizetype pos = 2; pos < Texto.size(); pos += 2) {
        const int v = readHex2(Texto, pos);
        const int d = v ^ keyCode();
        // Undoes the sum modulo 255. For prev = 100 and d = 165 the character is 65; when the sum
        // wrapped, as with prev = 200 and d = 45, adding 255 gives back 100.
        out += QChar(char16_t(prev < d ? d - prev : d - prev + 255));
        prev = v;
    }
    return out;
}

namespace {

QString segredoHomologacao()
{
    return LeSegredo("NORVA_SEGREDO_HOMOLOGACAO", QStringLiteral("Security/HomologationSecret"),
                     QStringLiteral("o segredo de homologação dos boletos não é lido dele."));
}

QString selo(const QString& texto, const QString& segredo)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(texto.toUtf8(), segredo.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

QString Sela(const QString& texto)
{
    const QString segredo = segredoHomologacao();
    const QString e = Embaralha(QStringLiteral("E"), texto, QString());
    return segredo.isEmpty() ? e : e + QLatin1Char(':') + selo(texto, segredo);
}

std::optional<QString> AbreSelado(const QString& guardado)
{
    // Hexadecimal digits hold no colon, so the last one separates the scrambled text from its
    // seal.
    const qsizetype dois = guardado.lastIndexOf(QLatin1Char(':'));
    if (dois < 0) return std::nullopt;
    const QString segredo = segredoHomologacao();
    if (segredo.isEmpty()) return std::nullopt;
    // Errors from Embaralha, such as a missing scrambler key or digits that are not hexadecimal,
    // leave here as exceptions and not as nullopt.
    const QString texto = Embaralha(QStringLiteral("D"), guardado.left(dois), QString());
    const QByteArray esperado = selo(texto, segredo).toLatin1(), dado = guardado.mid(dois + 1).toLatin1();
    // Compared in constant time: the comparison tells nothing of how much matched.
    if (esperado.size() != dado.size()) return std::nullopt;
    // A differing bit stays set in diferenca, so zero at the end means that all bytes were equal.
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < esperado.size(); ++i) diferenca |= static_cast<unsigned char>(esperado[i] ^ dado[i]);
    if (diferenca != 0) return std::nullopt;
    return texto;
}

}  // namespace platform::seguranca
