#pragma once
// Free routines without database access: filling and trimming texts, number and date
// parts, the check digits of boleto bar codes, typed lines and account numbers, SHA-1 in
// lower-case hexadecimal, the six-bit text encoding, and the path of this module's file.
//
// Routines that read every character as a digit raise a ConversionError on anything
// else; their callers check the length first and report a wrong count themselves.

#include <QChar>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace Rotinas {

// ---- filling and trimming ----

// The character repeated Quantidade times; empty for 0 or less.
QString Replica(QChar Caractere, int Quantidade);
// Only the space character counts as blank here.
QString RetiraEspacosEsquerda(const QString& Texto);
QString RetiraEspacosDireita(const QString& Texto);
QString RetiraEspacos(const QString& Texto);
// Fills on the left up to Tamanho. The count is taken from the untrimmed text, and the
// text is then trimmed: " ab " with 5 gives " ab". A longer text is not cut.
QString CompletaEspacos(const QString& Texto, int Tamanho);
QString CompletaZeros(const QString& Texto, int Tamanho);
// Quantidade characters removed from the 1-based Posicao; parts out of range are ignored.
QString ApagaTrecho(const QString& Texto, int Posicao, int Quantidade);
QString TrocaCaractere(const QString& Texto, QChar De, QChar Para);

// ---- numbers and dates ----

struct TDataHora {
    std::uint16_t Ano = 0, Mes = 0, Dia = 0, Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
    bool operator==(const TDataHora&) const = default;
};
TDataHora DecompoeDataHora(const QDateTime& DataHora);

// The digits of the text as a number of at least 15 digits, zeros on the left:
// "12.345.678/0001-95" gives "012345678000195"; no digits give fifteen zeros.
QString FormataNumero15(const QString& Texto);

// The text as a number under the session's separators: thousands separators are dropped,
// the decimal separator is the session's. Padrao for anything that is not one number.
double TextoParaReal(const QString& Texto, double Padrao);

// ---- check digits ----

// The general check digit (position 5) of a 44-digit boleto bar code.
bool ValidaCodigoBarras(const QString& Codigo);
// The three field check digits (positions 10, 21 and 32) of a 47-digit typed line and its
// general digit (position 33), which covers the due factor and amount.
bool ValidaLinhaDigitavel(const QString& Linha);
// Check digit of an agency or account number of up to 7 digits (weights 2765432).
QString CalculaDigito7(const QString& Numero);
// Weights 2 up to PesoMaximo from the right, repeating. With Resto the remainder of the
// sum by 11, else the digit: 11 - remainder, or 0 for a remainder of 0 or 1.
QString Modulo11(const QString& Numero, int PesoMaximo, bool Resto);
// Modulo 10 (weights 2 1, digits of each product added) or 11 (weights 2 to 9) check
// digit; characters that are not digits are skipped and use up no weight.
int DigitoModulo(const QString& Numero, int Modulo);
// The due date a boleto's due-date factor names. The factor counts days from 07/10/1997 and
// went round from 9999 (21/02/2025) to 1000 (22/02/2025), so one factor names a date every
// 9000 days: the one from 3000 days before Hoje to 5999 days after it is taken. No date
// (an invalid one) for the factor 0, which means none, or any other factor below 1000.
QDate DataFatorVencimento(int Fator, const QDate& Hoje);

// ---- hashes and encodings ----

using TSha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 of the text, one byte per character. A character beyond code 255 has no single
// byte and raises a ConversionError rather than hashing something else.
TSha1Digest Sha1Texto(const QString& Texto);
// The 20 bytes as 40 lower-case hexadecimal digits.
QString Sha1Hex(const TSha1Digest& Digest);

// Six-bit encoding over "0-9A-Za-z+/", without padding: n characters give ceil(8n/6).
// Not the MIME Base64 alphabet. Characters beyond code 255 raise a ConversionError.
QString Base64Codifica(const QString& Texto);

// ---- the module ----

// The full path of the file this code was loaded from (the library, not the host).
QString RetornaCaminhoModulo();

}  // namespace Rotinas
