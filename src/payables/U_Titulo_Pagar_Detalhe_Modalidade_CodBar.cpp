// Boleto and utility codes of the modality form: a boleto's bar code and typed line turned
// into each other and read (bank, due date, amount), a utility or tax code cut into its
// typed-line blocks with its value and due date, and the handlers of the code edits.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <cmath>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Wraps the UTF-8 literals of the messages, whose accents must reach the dialogs intact.
QString L(const char* s) { return QString::fromUtf8(s); }

// Compares with '0' to '9' directly, so digits of other scripts, which QChar::isDigit would
// accept, are refused. An empty text is refused too, so callers need no separate test for it.
bool soDigitos(const QString& t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return !t.isEmpty();
}

// Reads one digit as a number. A position past the end or a character that is no digit counts as
// 0; a negative position is not guarded against.
int digito(const QString& t, qsizetype i)
{
    if (i >= t.size()) return 0;
    const QChar c = t.at(i);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// The modulus of a utility code by its value identifier (third character): 6 and 7 modulo
// 10, 8 and 9 modulo 11; 0 for anything else, which is no utility code.
int moduloFEBRABAN(const QString& codigo)
{
    // A code shorter than three characters gives a null character, which matches no identifier and
    // so ends in 0.
    const QChar c = codigo.size() > 2 ? codigo.at(2) : QChar();
    if (c == QLatin1Char('6') || c == QLatin1Char('7')) return 10;
    if (c == QLatin1Char('8') || c == QLatin1Char('9')) return 11;
    return 0;
}

// The date the free field of a utility code begins with, or none.
QDate dataCampoLivre(const QString& codigo, const QDate& emissao)
{
    // The free field starts at index 23 when the second character is 6, otherwise at index 19. On
    // a shorter code mid() returns an empty text, which the length test below turns into "no
    // date".
    const QString livre = codigo.mid(codigo.size() > 1 && codigo.at(1) == QLatin1Char('6') ? 23 : 19);
    if (livre.size() < 8 || !soDigitos(livre.left(8))) return {};
    const QDate d(livre.left(4).toInt(), livre.mid(4, 2).toInt(), livre.mid(6, 2).toInt());
    // Eight digits count as a date only if the calendar has it and it is not before the issue
    // date. With an issue date of 10/05/2024, 20240601 is taken and 20240401 is refused; the same
    // day is taken. Without a valid issue date only the calendar test applies.
    if (!d.isValid() || (emissao.isValid() && emissao > d)) return {};
    return d;
}

const char* const kMsgQtdeCodBar = "Atenção! Quantidade de dígitos do Código de Barra Incorreta!";
const char* const kMsgSoDigitos = "Atenção! O código deve conter somente números!";

}  // namespace

// Drops blanks, dots and hyphens and nothing else, so a stray letter stays in the text for the
// digit checks to refuse. "12345.67890 1" becomes "12345678901".
QString LimpaCodigoDigitado(const QString& Texto)
{
    QString s;
    s.reserve(Texto.size());
    for (const QChar c : Texto)
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-')) s += c;
    return s;
}

// ---- the codes ----

QString LinhaDigitavelParaCodigoBarras(const QString& Linha)
{
    // Rebuilds the 44 digits in bar code order: bank, currency, the general check digit from index
    // 32, the 14 digits of factor and amount, then the free field in pieces of 5, 10 and 10. The
    // field check digits at indexes 9, 20 and 31 are left out. Neither length nor digits are
    // tested here, so check the line before the call.
    return Linha.mid(0, 3) + Linha.mid(3, 1) + Linha.mid(32, 1) + Linha.mid(33, 14) + Linha.mid(4, 5) + Linha.mid(10, 10) +
           Linha.mid(21, 10);
}

QString LinhaDigitavelAgrupada(const QString& Linha)
{
    // Anything but 47 bare digits comes back unchanged, so a partial or already grouped line is
    // not mangled.
    if (Linha.size() != 47 || !soDigitos(Linha)) return Linha;
    return Linha.mid(0, 5) + '.' + Linha.mid(5, 5) + ' ' + Linha.mid(10, 5) + '.' + Linha.mid(15, 6) + ' ' + Linha.mid(21, 5) + '.'
           + Linha.mid(26, 6) + ' ' + Linha.mid(32, 1) + ' ' + Linha.mid(33, 14);
}

QString CodigoBarrasParaLinhaDigitavel(const QString& Codigo)
{
    // Needs the bare 44 digits; an empty result means the code could not be converted.
    if (Codigo.size() != 44 || !soDigitos(Codigo)) return {};
    // The first field joins bank and currency with the first 5 digits of the free field, the other
    // two take 10 free digits each. With their modulo 10 digits they make 10 + 11 + 11, and the
    // general digit and the 14 of factor and amount bring the line to 47. The general digit is
    // copied from the code, not worked out again.
    const QString c1 = Codigo.mid(0, 4) + Codigo.mid(19, 5);
    const QString c2 = Codigo.mid(24, 10);
    const QString c3 = Codigo.mid(34, 10);
    auto comDigito = [](const QString& campo) { return campo + QString::number(Rotinas::DigitoModulo(campo, 10)); };
    return comDigito(c1) + comDigito(c2) + comDigito(c3) + Codigo.mid(4, 1) + Codigo.mid(5, 14);
}

// Accepts either form, told apart by length: 44 digits are a bar code, 47 a typed line, which is
// checked and then converted. Callers must look at Valido first, since codigoBarra can already be
// filled when a later check refuses the code.
TCodBarBoleto LeCodBarBoleto(const QString& Codigo, const QDate& Hoje)
{
    TCodBarBoleto r;
    const QString t = Codigo.trimmed();
    if (!soDigitos(t) || (t.size() != 44 && t.size() != 47)) return r;
    if (t.size() == 47 && !Rotinas::ValidaLinhaDigitavel(t)) return r;
    r.codigoBarra = t.size() == 47 ? LinhaDigitavelParaCodigoBarras(t) : t;
    // A code beginning with 8 is a utility or tax code, whose digits mean other things.
    if (r.codigoBarra.at(0) == QLatin1Char('8') || !Rotinas::ValidaCodigoBarras(r.codigoBarra)) return r;
    r.Valido = true;
    r.Banco = r.codigoBarra.left(3).toInt();
    r.Moeda = r.codigoBarra.mid(3, 1);
    r.Fator = r.codigoBarra.mid(5, 4).toInt();
    r.DataVencimento = Rotinas::DataFatorVencimento(r.Fator, Hoje);
    // The amount is ten digits in cents: 0000012345 gives 123.45. All zeros give 0, which the
    // form's methods treat as no amount named.
    r.Valor = r.codigoBarra.mid(9, 10).toLongLong() / 100.0;
    r.CampoLivre = r.codigoBarra.mid(19);
    return r;
}

// Returns the message of the first check that fails, or an empty text on success. It shows nothing
// itself, so the form decides how to report a refusal.
QString DecompoeCodBarFEBRABAN(const QString& Digitado, const QDate& Emissao, TCodBarFEBRABAN& Resultado)
{
    // Cleared before any check, so a refused code never leaves the values of an earlier one in the
    // caller's result.
    Resultado = TCodBarFEBRABAN();
    // Pasted as printed, a code keeps its blanks, dots and dashes: they are no part of it.
    QString Codigo = LimpaCodigoDigitado(Digitado);
    if (!soDigitos(Codigo)) return L(kMsgSoDigitos);
    if (Codigo.size() == 48) {
        // The typed line: each block's own digit checked, then the code its blocks hold.
        QStringList blocos;
        // Four blocks of 12, each made of 11 digits of the code and its own check digit.
        for (int i = 0; i < 4; ++i) blocos << Codigo.mid(12 * i, 12);
        bool aviso = false;
        for (const QString& b : blocos)
            if (const QString m = VerificaBlocoFEBRABAN(b, blocos.at(0), aviso); !m.isEmpty()) return m;
        Codigo = BlocosParaCodBarFEBRABAN(blocos);
    }
    if (Codigo.size() != 44) return L(kMsgQtdeCodBar);
    if (Codigo.at(0) != QLatin1Char('8'))
        return L("Atenção! Código de Contas e Tributos deve começar com 8!");
    // The same modulus serves the general digit and the four block digits, so it has to be known
    // before either is worked out.
    const int modulo = moduloFEBRABAN(Codigo);
    if (modulo == 0) return L("Atenção! Identificador de valor do Código de Barra inválido!");
    // The general digit sits at index 3 and is computed over the other 43 digits, so it is cut out
    // first.
    const QString semDigito = Codigo.left(3) + Codigo.mid(4);
    if (Rotinas::DigitoModulo(semDigito, modulo) != digito(Codigo, 3)) return L("Atenção! Dígito Verificador não confere!");
    Resultado.codigoBarra = Codigo;
    // Identifiers 7 and 9 carry a reference quantity there, not an amount.
    Resultado.ValorReferencia = Codigo.at(2) == QLatin1Char('7') || Codigo.at(2) == QLatin1Char('9');
    // Eleven digits in cents: 00000012345 gives 123.45.
    Resultado.Valor = Resultado.ValorReferencia ? 0 : Codigo.mid(4, 11).toLongLong() / 100.0;
    Resultado.DataVencimento = dataCampoLivre(Codigo, Emissao);
    // The blocks are always rebuilt from the 44 digits, even when a typed line came in, so both
    // inputs fill the result alike. Each 11 digits gain one check digit, 48 in all.
    QString blocos[4] = {Codigo.mid(0, 11), Codigo.mid(11, 11), Codigo.mid(22, 11), Codigo.mid(33, 11)};
    for (QString& b : blocos) b += QString::number(Rotinas::DigitoModulo(b, modulo));
    Resultado.linhaDigitavelBloco1 = blocos[0];
    Resultado.linhaDigitavelBloco2 = blocos[1];
    Resultado.linhaDigitavelBloco3 = blocos[2];
    Resultado.linhaDigitavelBloco4 = blocos[3];
    return {};
}

bool PossuiVencimentoCodBarFEBRABAN(const QString& Codigo, const QDate& Emissao)
{
    // Tests only length, digits and date; check digits are not looked at, so a true result does
    // not mean the code is sound.
    return Codigo.size() == 44 && soDigitos(Codigo) && dataCampoLivre(Codigo, Emissao).isValid();
}

// Checks one block by itself. Aviso tells the two kinds of refusal apart: true while a block is
// incomplete or the first one is missing, false once the lengths are right and the digit itself is
// at fault. An empty block passes, so the clerk can leave it and fill it later.
QString VerificaBlocoFEBRABAN(const QString& Bloco, const QString& Bloco1, bool& Aviso)
{
    Aviso = true;
    if (Bloco.isEmpty()) return {};
    if (Bloco.size() != 12) return L("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.");
    if (Bloco1.size() < 12)
        return L("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.");
    Aviso = false;
    // The modulus comes from the third digit of block 1, whichever block is being checked; that is
    // why block 1 must be filled first.
    const int modulo = moduloFEBRABAN(Bloco1);
    if (!soDigitos(Bloco) || modulo == 0 || Rotinas::DigitoModulo(Bloco.left(11), modulo) != digito(Bloco, 11))
        return L("Atenção! Dígito Verificardo não confere!");
    return {};
}

QString BlocosParaCodBarFEBRABAN(const QStringList& Blocos)
{
    // Empty until four blocks total 48 characters, which callers use as the sign that the line is
    // not complete yet. The check digits are the caller's to verify beforehand.
    if (Blocos.size() != 4 || Blocos.join(QString()).size() != 48) return {};
    QString codigo;
    for (const QString& b : Blocos) codigo += b.left(11);
    return codigo;
}

}  // namespace payables

// ---- the handlers of the code edits ----

namespace payables {

namespace {

// A refusal: the focus goes to the control and the action stops there.
[[noreturn]] void recusa(ui::Form& form, QWidget* foco)
{
    // The control may be null or unable to take focus; the action is stopped all the same. The
    // message must be shown before this call, which never returns.
    if (foco && ui::canFocus(foco)) form.SetActiveControl(foco);
    throw data::Abort();
}

bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

}  // namespace

// Gives a null date when the title's form, list or open query is not there. The free field date is
// then accepted without comparing it with the issue date.
QDate TF_Titulo_Pagar_Detalhe_Modalidade::emissaoTitulo() const
{
    TF_Titulo_Pagar_Detalhe* d = Detalhe();
    if (!d || !d->Lista()) return {};
    data::Query& t = d->Lista()->Q_TituloPagar;
    if (!t.Active()) return {};
    return t.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDateTime().date();
}

TAbaCodBar* TF_Titulo_Pagar_Detalhe_Modalidade::AbaCodBarModalidade()
{
    if (!MainTable || !MainTable->Active()) return nullptr;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    const bool cnab240 = leiaute_pagfor == "CNAB 240";
    // Bank 237 has to match on the layout as well, CNAB 240 or not; for the other banks the bank
    // code alone decides.
    for (TAbaCodBar& a : AbasCodBar)
        if (a.banco == banco && (banco != 237 || a.cnab240 == cnab240)) return &a;
    return nullptr;
}

TAbaContas* TF_Titulo_Pagar_Detalhe_Modalidade::AbaContasModalidade()
{
    if (!MainTable || !MainTable->Active()) return nullptr;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    // For bank 237 the utility controls apply only under the CNAB 240 layout, so callers must
    // expect null here.
    if (banco == 237 && leiaute_pagfor != "CNAB 240") return nullptr;
    for (TAbaContas& a : AbasContas)
        if (a.banco == banco) return &a;
    return nullptr;
}

// The code of a boleto edit, checked when its payment form is one whose codes are checked:
// digits only (printed separators are dropped from the edit), the length and every check
// digit of the mode. A refusal leaves the row as it was.
void TF_Titulo_Pagar_Detalhe_Modalidade::VerificaCodBarBoleto(TAbaCodBar& Aba)
{
    const QString limpo = LimpaCodigoDigitado(Aba.edit->Text());
    if (limpo != Aba.edit->Text()) Aba.edit->SetText(limpo);
    const QString c = codigo();
    // A tab names its checked payment forms in one of two ways: contidoEm, when filled, is
    // searched for the form's code, otherwise the list in codigos is. An empty code never matches
    // contidoEm.
    const bool verifica = Aba.contidoEm.isEmpty() ? Aba.codigos.contains(c) : !c.isEmpty() && Aba.contidoEm.contains(c);
    if (!verifica || limpo.isEmpty() || limpo == QLatin1String("!")) return;
    // Shows the message and then leaves by exception through recusa, so each test below runs only
    // if those before it passed.
    auto erro = [&](const char* m) {
        ui::MessageDlg(L(m), ui::MsgDlgType::Error, ui::mbOK);
        recusa(*this, Aba.edit);
    };
    if (!soDigitos(limpo)) erro(kMsgSoDigitos);
    // Item 1 of the layout choice is the typed line; any other item is handled as a bar code.
    if (Aba.layout->ItemIndex() == 1) {
        if (limpo.size() >= 48) erro("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
        if (!Rotinas::ValidaLinhaDigitavel(limpo))
            erro("Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!");
    } else {
        if (limpo.size() > 44) erro(kMsgQtdeCodBar);
        if (!Rotinas::ValidaCodigoBarras(limpo))
            erro("Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras não confere!");
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CodBarBoletoExit(TAbaCodBar& Aba)
{
    if (!MainTable || !MainTable->Active()) return;
    const bool linha = Aba.layout->ItemIndex() == 1;
    if (Aba.exigeBanco && Aba.bancoFornecedor->Text().trimmed().isEmpty() && !Aba.edit->Text().trimmed().isEmpty()) {
        ui::application().MessageBox(L("Informe o banco do fornecedor/pagamento para continuar!"), L(".:: Advertência ::."),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        recusa(*this, Aba.bancoFornecedor);
    }
    // Must come before the writes below: a refused code throws here and the row is not touched.
    VerificaCodBarBoleto(Aba);
    const QString texto = LimpaCodigoDigitado(Aba.edit->Text());
    const QString c = codigo();
    const bool verifica = Aba.contidoEm.isEmpty() ? Aba.codigos.contains(c) : !c.isEmpty() && Aba.contidoEm.contains(c);
    if (verifica && !texto.isEmpty()) {
        // Bank 33 stores the code in bar code form, so a typed line is converted on the way into
        // the field.
        if (Aba.banco == 33)
            campo("CODIGO_BARRA_BOLETO").SetAsString(linha ? payables::LinhaDigitavelParaCodigoBarras(texto) : texto);
        leCodBarBoleto(Aba);
    }
    if (linha) {
        // Leaving the edit in typed-line mode does what Enter does, so the line is cut into the
        // row and shown grouped whichever way the clerk moves on.
        int enter = Qt::Key_Return;
        CodBarBoletoKeyDown(Aba, enter);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::CodBarBoletoKeyDown(TAbaCodBar& Aba, int& Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    const QString texto = Aba.trimText ? Aba.edit->Text().trimmed() : Aba.edit->Text();
    if (texto.isEmpty() || texto == QLatin1String("!")) return;
    // Nothing is cut into the row from a code its checks refuse.
    VerificaCodBarBoleto(Aba);
    leCodBarBoleto(Aba);
    SetarCodBarraBoleto();
    // A sound typed line shows as it is printed, to be compared with the paper.
    const QString limpo = LimpaCodigoDigitado(Aba.edit->Text());
    // This puts dots and blanks back into the edit, so any method that reads the edit must clean
    // the text before measuring or checking it.
    if (Aba.layout->ItemIndex() == 1 && limpo.size() == 47 && Rotinas::ValidaLinhaDigitavel(limpo))
        Aba.edit->SetText(LinhaDigitavelAgrupada(limpo));
}

// The due date and amount a sound boleto code names go into the row beside it; a code
// without a due date or amount leaves what the row has.
void TF_Titulo_Pagar_Detalhe_Modalidade::leCodBarBoleto(TAbaCodBar& Aba)
{
    // Field values can be set only while the row is being edited or inserted; when it is just
    // browsed, the code is left unread.
    if (!emEdicao(MainTable)) return;
    const QString texto = LimpaCodigoDigitado(Aba.edit->Text());
    if (texto.size() != (Aba.layout->ItemIndex() == 1 ? 47 : 44)) return;
    // The reference date comes from DataReferencia when one is set, otherwise from the server, not
    // from the clock of the workstation.
    const TCodBarBoleto b = LeCodBarBoleto(texto, DataReferencia ? DataReferencia() : U_NORVA::RetornaDataServidor().date());
    if (!b.Valido) return;
    // An empty QTime beside a valid date makes QDateTime take midnight, so the field holds the day
    // alone.
    if (b.DataVencimento.isValid()) campo("DATA_VENCIMENTO_BOLETO").SetAsDateTime(QDateTime(b.DataVencimento, QTime()));
    if (b.Valor > 0) campo("VALOR_DOCUMENTO").SetAsFloat(b.Valor);
}

// A boleto whose bank, amount or due date is not the title's is said so when the row is saved:
// the row still takes it (a boleto may be paid with its charges), the clerk sees what differs.
void TF_Titulo_Pagar_Detalhe_Modalidade::avisaBoletoDivergente()
{
    TAbaCodBar* a = AbaCodBarModalidade();
    if (!a) return;
    const QString texto = LimpaCodigoDigitado(a->edit->Text());
    if (texto.size() != (a->layout->ItemIndex() == 1 ? 47 : 44)) return;
    const TCodBarBoleto Boleto = LeCodBarBoleto(texto, DataReferencia ? DataReferencia() : U_NORVA::RetornaDataServidor().date());
    if (!Boleto.Valido) return;
    TF_Titulo_Pagar_Detalhe* d = Detalhe();
    if (!d || !d->Lista()) return;
    data::Query& t = d->Lista()->Q_TituloPagar;
    if (!t.Active() || t.IsEmpty()) return;
    const QString mascara = QStringLiteral("##,###,##0.00");
    // Pads the bank to three digits, so 33 shows as 033.
    auto banco = [](qint64 b) { return QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0')); };
    QStringList diferencas;
    const double bancoTitulo = t.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    // A title without a bank raises no difference; the same goes for an amount or due date the
    // boleto does not name.
    if (bancoTitulo > 0 && qint64(bancoTitulo) != Boleto.Banco)
        diferencas << L("Banco do boleto: %1; banco do título: %2.").arg(banco(Boleto.Banco), banco(qint64(bancoTitulo)));
    const double valor = t.FieldByName(QStringLiteral("VALOR")).AsFloat();
    // Compared in whole cents, because doubles are not exact: 0.29 * 100 comes out just under 29,
    // and rounding brings it back.
    if (Boleto.Valor > 0 && std::llround(Boleto.Valor * 100) != std::llround(valor * 100))
        diferencas << L("Valor do boleto: %1; valor do título: %2.")
                          .arg(data::formatFloat(mascara, Boleto.Valor), data::formatFloat(mascara, valor));
    const QDate vencimento = t.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDateTime().date();
    if (Boleto.DataVencimento.isValid() && vencimento.isValid() && Boleto.DataVencimento != vencimento)
        diferencas << L("Vencimento do boleto: %1; vencimento do título: %2.")
                          .arg(Boleto.DataVencimento.toString(QStringLiteral("dd/MM/yyyy")), vencimento.toString(QStringLiteral("dd/MM/yyyy")));
    if (diferencas.isEmpty()) return;
    ui::MessageDlg(L("Atenção! O boleto não confere com o título:\n") + diferencas.join(QLatin1Char('\n')), ui::MsgDlgType::Warning,
                   ui::mbOK);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::TipoLayoutBoletoClick(TAbaCodBar& Aba)
{
    const int i = Aba.layout->ItemIndex();
    // With no option chosen ItemIndex is -1, so the range is tested before the caption is read.
    if (Aba.rotulo && i >= 0 && i < Aba.layout->Items().size()) Aba.rotulo->SetCaption(Aba.layout->Items().at(i));
    MontaGridCamposBoleto();
}


// ---- utility and tax codes ----

void TF_Titulo_Pagar_Detalhe_Modalidade::DecompoeCodBarFEBRABAN(const QString& Codigo, TCodBarFEBRABAN& Resultado)
{
    const QString m = payables::DecompoeCodBarFEBRABAN(Codigo, emissaoTitulo(), Resultado);
    if (m.isEmpty()) return;
    ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
    throw data::Abort();
}

bool TF_Titulo_Pagar_Detalhe_Modalidade::PossuiVencimentoCodBarFEBRABAN(const QString& Codigo)
{
    return payables::PossuiVencimentoCodBarFEBRABAN(Codigo, emissaoTitulo());
}

// "B" opens the bar code edit and locks the four blocks; any other value does the reverse. The
// colours are set last because they follow each edit's ReadOnly state.
void TF_Titulo_Pagar_Detalhe_Modalidade::AlternaCodBarraLinhaDigitavel(const QString& Modo)
{
    TAbaContas* a = AbaContasModalidade();
    if (!a) return;
    const bool barra = Modo == QLatin1String("B");
    a->codigo->SetReadOnly(!barra);
    for (ui::DBEdit* b : a->blocos) b->SetReadOnly(barra);
    // A due date carried by the code is not to be typed over; without one the clerk has to enter
    // it.
    a->vencimento->SetReadOnly(PossuiVencimentoCodBarFEBRABAN(campo("CODIGO_BARRA_BOLETO").AsString()));
    a->valor->SetReadOnly(true);
    for (ui::DBEdit* e : {a->codigo, a->blocos[0], a->blocos[1], a->blocos[2], a->blocos[3], a->vencimento, a->valor})
        ui::setColor(e, e->ReadOnly() ? ui::clBtnFace : ui::clWindow);
}

// Takes the code from the field, not from the edit, so it serves both the bar code edit and
// BlocoContasExit, which stores the joined code first. All row fields are written after the code
// has passed, so a refusal changes none of them.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodBarContasExit(TAbaContas& Aba)
{
    if (!MainTable || !MainTable->Active()) return;
    const QString texto = campo("CODIGO_BARRA_BOLETO").AsString();
    if (texto.isEmpty()) return;
    TCodBarFEBRABAN r;
    try {
        DecompoeCodBarFEBRABAN(texto, r);
    } catch (const data::Abort&) {
        // The message was already shown; this only adds the focus. In typed-line mode the code
        // edit is locked, so no control is named.
        recusa(*this, Aba.codigo->ReadOnly() ? nullptr : Aba.codigo);
    }
    // Replaces a pasted typed line or a code with separators by its bare 44 digits, and leaves the
    // field alone when it already holds them.
    if (r.codigoBarra != texto) campo("CODIGO_BARRA_BOLETO").SetAsString(r.codigoBarra);
    if (r.DataVencimento.isValid()) campo("DATA_VENCIMENTO_BOLETO").SetAsDateTime(QDateTime(r.DataVencimento, QTime()));
    const QString blocos[4] = {r.linhaDigitavelBloco1, r.linhaDigitavelBloco2, r.linhaDigitavelBloco3, r.linhaDigitavelBloco4};
    // The fields are numbered from 1 and the array from 0, hence i + 1.
    for (int i = 0; i < 4; ++i) campo(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1).toLatin1().constData()).SetAsString(blocos[i]);
    campo("LINHA_DIGITAVEL_BOLETO").SetAsString(blocos[0] + blocos[1] + blocos[2] + blocos[3]);
    // A reference quantity is no amount: the row keeps the value it has.
    if (!r.ValorReferencia) {
        campo("VALOR").SetAsFloat(r.Valor);
        if (Aba.banco == 33) campo("VALOR_DOCUMENTO").SetAsFloat(r.Valor);
    }
    // Set again here because the code just read may carry a due date where the earlier one did
    // not, or the other way round.
    Aba.vencimento->SetReadOnly(r.DataVencimento.isValid());
    ui::setColor(Aba.vencimento, Aba.vencimento->ReadOnly() ? ui::clBtnFace : ui::clWindow);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::BlocoContasExit(TAbaContas& Aba, ui::DBEdit* Bloco)
{
    if (!MainTable || !MainTable->Active() || Aba.layout->ItemIndex() != 1) return;
    bool aviso = false;
    const QString m = VerificaBlocoFEBRABAN(Bloco->Text(), Aba.blocos[0]->Text(), aviso);
    if (!m.isEmpty()) {
        // An incomplete entry gets a warning box, a wrong check digit an error; both return the
        // focus to the block.
        if (aviso) ui::application().MessageBox(m, L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
        else ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
        recusa(*this, Bloco);
    }
    QStringList blocos;
    for (ui::DBEdit* b : Aba.blocos) blocos << b->Text();
    const QString codigo = BlocosParaCodBarFEBRABAN(blocos);
    // While blocks are still missing nothing is stored. Once the fourth completes the line, the
    // joined code goes through the same reading as a bar code, which also checks its general
    // digit.
    if (codigo.isEmpty()) return;
    campo("CODIGO_BARRA_BOLETO").SetAsString(codigo);
    CodBarContasExit(Aba);
}

}  // namespace payables
