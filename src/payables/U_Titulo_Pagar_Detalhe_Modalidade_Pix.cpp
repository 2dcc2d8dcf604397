// PIX keys of the payment-modality form: the key types, what may be typed, the check when the
// key is left and the rules of a Banrisul PIX save.

#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "platform/check/CheckDigits.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

#include <algorithm>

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

// The area codes in use in Brazil.
bool dddExiste(int ddd)
{
    static const int kDdds[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28, 31, 32, 33, 34, 35, 37, 38,
                                41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68,
                                69, 71, 73, 74, 75, 77, 79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94, 95,
                                96, 97, 98, 99};
    return std::find(std::begin(kDdds), std::end(kDdds), ddd) != std::end(kDdds);
}

}  // namespace

quint16 Crc16BRCode(const QByteArray& Dados)
{
    // CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection.
    quint16 crc = 0xFFFF;
    for (const char ch : Dados) {
        crc ^= quint16(quint8(ch)) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString VerificaBRCode(const QString& Codigo)
{
    if (Codigo.isEmpty()) return {};
    const QString erro = mensagem("O PIX QR-CODE informado é inválido!");
    // The payload ends in its CRC's own field, ID 63 of length 04, covering all before it.
    if (Codigo.size() < 12 || !Codigo.startsWith(QLatin1String("000201")) || Codigo.mid(Codigo.size() - 8, 4) != QLatin1String("6304"))
        return erro;
    bool ok = false;
    const uint informado = Codigo.right(4).toUInt(&ok, 16);
    if (!ok) return erro;
    if (Crc16BRCode(Codigo.left(Codigo.size() - 4).toUtf8()) != informado)
        return mensagem("O PIX QR-CODE informado é inválido: o CRC16 não confere!");
    return {};
}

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
    // Room for the punctuation a pasted document or phone brings (11.222.333/0001-81,
    // +55 (11) 98765-4321); the key is cleaned down to its 14 characters when it is left.
    switch (Indice) {
    case kTelefone: return 19;
    case kEmail: return 77;
    case kCpfCnpj: return 18;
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
    // E-mail and random keys are written in lower case, as the central bank writes them.
    r.Chave = Indice == kEmail || Indice == kAleatoria ? t.toLower() : t.toUpper();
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
        // labels; compared without case, stored in lower case.
        static const QRegularExpression email(
            QStringLiteral("\\A[a-z0-9.!#$&'*+/=?^_`{|}~-]+@[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*\\z"),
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
        // A phone key is a Brazilian mobile: +55, an area code in use, 9 and eight digits.
        QString s = semPontuacaoTelefone(t);
        if (!s.startsWith(QLatin1Char('+'))) s.prepend(QStringLiteral("+55"));
        static const QRegularExpression brasil(QStringLiteral("\\A\\+55([1-9]{2})9[0-9]{8}\\z"));
        const QRegularExpressionMatch m = brasil.match(s);
        if (!m.hasMatch() || !dddExiste(m.captured(1).toInt()))
            return recusa(mensagem("O padrão do Tipo Chave Telefone está incorreto"));
        r.Chave = s;
        return r;
    }
    case kAleatoria: {
        static const QRegularExpression uuid(QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"),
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

// A BR code is kept exactly as pasted: its CRC covers every character, and keys and URLs
// inside it are case-sensitive. One whose CRC does not agree is refused.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_pix_qrcode_Exit(QObject*)
{
    const QString m = VerificaBRCode(DBM_pix_qrcode->Text().trimmed());
    if (m.isEmpty()) return;
    ui::MessageDlg(m, ui::MsgDlgType::Error, ui::mbOK);
    throw data::Abort();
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
