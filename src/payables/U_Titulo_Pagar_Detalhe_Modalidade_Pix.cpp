// PIX keys of the payment-modality form: the key types, what may be typed, the check when the
// key is left and the rules of a Banrisul PIX save.

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "platform/check/CheckDigits.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

const char* const kTipos[] = {"01", "02", "03", "04", "05"};
constexpr int kTelefone = 0, kEmail = 1, kCpfCnpj = 2, kAleatoria = 3;

QString mensagem(const char* primeira) { return L(primeira) + QStringLiteral("\n") + L("Favor verificar."); }

// Blanks, brackets and dashes people type into a phone number.
QString semPontuacaoTelefone(const QString& t)
{
    QString s;
    for (const QChar c : t)
        if (!c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            s += c;
    return s;
}

}  // namespace

QString ValorTipoChavePix(int Indice)
{
    return Indice >= 0 && Indice < int(std::size(kTipos)) ? QString::fromLatin1(kTipos[Indice]) : QString();
}

int IndiceTipoChavePix(const QString& Valor)
{
    for (int i = 0; i < int(std::size(kTipos)); ++i)
        if (Valor == QLatin1String(kTipos[i])) return i;
    return -1;
}

int LimiteChavePix(int Indice)
{
    switch (Indice) {
    case kTelefone: return 14;
    case kEmail: return 77;
    case kCpfCnpj: return 14;
    default: return 40;
    }
}

bool AceitaTeclaChavePix(int Indice, QChar Tecla)
{
    if (Indice != kTelefone && Indice != kCpfCnpj) return true;
    return (Tecla >= QLatin1Char('0') && Tecla <= QLatin1Char('9')) || Tecla == QChar(8);
}

TChavePix VerificaChavePix(int Indice, const QString& Chave)
{
    TChavePix r;
    const QString t = Chave.trimmed();
    r.Chave = t.toUpper();
    if (t.isEmpty()) {
        r.Chave.clear();
        return r;
    }
    auto recusa = [&r](const QString& m) {
        r.Valida = false;
        r.Mensagem = m;
        return r;
    };
    switch (Indice) {
    case kEmail: {
        // The central bank's e-mail keys: at most 77 characters, a local part and a domain of
        // labels; compared without case, stored in upper case.
        static const QRegularExpression email(
            QStringLiteral("^[a-z0-9.!#$&'*+/=?^_`{|}~-]+@[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*$"),
            QRegularExpression::CaseInsensitiveOption);
        if (!t.contains(QLatin1Char('@')) || t.size() > 77 || !email.match(t).hasMatch())
            return recusa(mensagem("O padrão do Tipo Chave E-mail está incorreto"));
        return r;
    }
    case kCpfCnpj: {
        // A document typed with its mask is the same document.
        const QString d = platform::check::SomenteDigitosDocumento(t);
        if (d.size() != 11 && d.size() != 14) return recusa(mensagem("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!"));
        const bool valido = d.size() == 11 ? platform::check::TCheckCPF().Valida(d) : platform::check::TCheckCGC().Valida(d);
        if (!valido) return recusa(mensagem(d.size() == 11 ? "CPF da Chave PIX inválido!" : "CNPJ da Chave PIX inválido!"));
        r.Chave = d;
        return r;
    }
    case kTelefone: {
        // International form, "+" and the country; a Brazilian key is a mobile number: the
        // area code and nine digits beginning with 9.
        QString s = semPontuacaoTelefone(t);
        if (!s.startsWith(QLatin1Char('+'))) s.prepend(QStringLiteral("+55"));
        static const QRegularExpression e164(QStringLiteral("^\\+[1-9][0-9]{1,14}$"));
        static const QRegularExpression brasil(QStringLiteral("^\\+55[1-9]{2}9[0-9]{8}$"));
        if (!e164.match(s).hasMatch() || (s.startsWith(QStringLiteral("+55")) && !brasil.match(s).hasMatch()))
            return recusa(mensagem("O padrão do Tipo Chave Telefone está incorreto"));
        r.Chave = s;
        return r;
    }
    case kAleatoria: {
        static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (!uuid.match(t).hasMatch()) return recusa(mensagem("O padrão do Tipo Chave Aleatória está incorreto"));
        return r;
    }
    default:
        return r;
    }
}

// ---- the handlers of the key controls ----

void TF_Titulo_Pagar_Detalhe_Modalidade::TipoChavePropertiesChange(ui::DBRadioGroup* Tipo, ui::DBMemo* Chave, bool LimpaChave)
{
    Chave->MaxLength = LimiteChavePix(Tipo->ItemIndex());
    if (LimpaChave && Chave->Field()) {
        data::DataSet& ds = Chave->Field()->dataSet();
        if (ds.State() == data::DataSetState::Edit || ds.State() == data::DataSetState::Insert) Chave->Field()->Clear();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ChaveKeyPress(ui::DBRadioGroup* Tipo, ui::DBMemo* Chave, QChar& Key)
{
    const int tipo = Tipo->ItemIndex();
    if (!AceitaTeclaChavePix(tipo, Key)) {
        Key = QChar();
        return;
    }
    // The country code comes in front of the first digit as the second one is typed.
    const QString texto = Chave->Text();
    if (tipo == kTelefone && Key != QChar(8) && texto.size() == 1 && texto.at(0).isDigit()) {
        Chave->SetText(QStringLiteral("+55") + texto);
        Chave->moveCursor(QTextCursor::End);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ChaveExit(ui::DBRadioGroup* Tipo, ui::DBMemo* Chave)
{
    const TChavePix v = VerificaChavePix(Tipo->ItemIndex(), Chave->Text());
    if (!v.Valida) {
        ui::MessageDlg(v.Mensagem, ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    if (v.Chave != Chave->Text()) {
        Chave->SetText(v.Chave);
        Chave->commitEdit();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit(QObject*) { ChaveExit(cxDBRG_tipo_chave_pix, DBM_chave_pix); }

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_pix_qrcode_Exit(QObject*)
{
    const QString t = DBM_pix_qrcode->Text().toUpper();
    if (t != DBM_pix_qrcode->Text()) {
        DBM_pix_qrcode->SetText(t);
        DBM_pix_qrcode->commitEdit();
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ckb_Banrisul_tipo_chave_pixClick(QObject*)
{
    const int tipo = ckb_Banrisul_tipo_chave_pix->ItemIndex();
    const bool livre = !ckb_Banrisul_tipo_chave_pix->isEnabled() || tipo < 0 || tipo == 4;
    for (ui::DBEdit* e : {edtBanrisulAgencia, edtBanrisulBanco, edtBanrisulDigitoAgencia, edtBanrisulConta, edtBanrisulDigitoConta}) {
        e->SetReadOnly(!livre);
        e->setFocusPolicy(livre ? Qt::StrongFocus : Qt::NoFocus);
        ui::setColor(e, livre ? ui::clWindow : ui::clMenu);
    }
    btnBanrisulBancoFornecedor->setEnabled(livre);
}

// A Banrisul row pays by PIX only through the PIX payment form, and then needs its key.
void TF_Titulo_Pagar_Detalhe_Modalidade::Grava()
{
    if (MainTable && MainTable->Active() && campo("CODIGO_BANCO_MODALIDADE").AsFloat() == 41) {
        const QString c = codigo();
        auto recusa = [](const char* texto) {
            ui::application().MessageBox(L(texto), L(".:: Opção Não Disponível ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
            throw data::Abort();
        };
        if (rgpBanrisulCamaraCompensacao->ItemIndex() == 2 && c != "45")
            recusa("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
        const int tipo = ckb_Banrisul_tipo_chave_pix->ItemIndex();
        if (c == "45" && tipo < 0)
            recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" prenchido! "
                   "Por favor verifique");
        if (c == "45" && tipo != 4 && edt_Banrisul_chave_pix->Text().trimmed().isEmpty())
            recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"CHAVE PIX\" prenchido! "
                   "Por favor verifique");
    }
    TF_DetailGrid2::Grava();
}

}  // namespace payables
