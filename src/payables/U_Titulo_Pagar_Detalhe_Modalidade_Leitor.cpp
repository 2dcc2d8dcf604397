// The serial bar-code reader of the modality form: the station's port settings, the packet
// of each code read put into the code edit of the modality bank's tab, the indicators, and
// the port set-up dialog of "&Leitor".
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "framework/C_Filter.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <iterator>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
namespace serial = platform::serial;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

// The index is shared: the dialog fills its list from this table in this order and B_OKClick turns
// the chosen index back into a rate. ConfiguraLeitorCodBar also uses it to decide which stored
// rates are accepted.
const int kVelocidades[] = {2400, 4800, 9600, 14400, 19200, 38400};
// The position stands for the serial::TParity value, since the code casts between the two, so the
// order has to follow that enumeration. The same words are compared with the text of
// Paridade_leitor.
const QStringList kParidades = {"Nenhum", "Par", QString::fromUtf8("Ímpar"), "Marca", "Espaço"};
// The order has to follow serial::TFlowControl for the same reason: the position is cast to that
// type both here in the dialog and when the stored settings are read.
const QStringList kFluxos = {"Nenhum", "Hardware", "Software"};

// The port set-up dialog: what it sets lasts until the form is shown again.
class TF_ConfiguraLeitor : public framework::TFilter {
public:
    // The dialog keeps a reference to the form's port, which has to outlive it. The constructor
    // only copies the port's present settings into the controls; the port itself changes in
    // B_OKClick.
    explicit TF_ConfiguraLeitor(serial::TComPort& p) : TFilter(nullptr, QStringLiteral("F_ConfiguraLeitor")), porta_(p)
    {
        SetCaption(L("Configuração do Leitor CodBar"));
        SetClientSize(360, 250);
        // Builds one label and combo box row at the given height and returns the combo, so the
        // caller can fill its items before choosing one.
        auto linha = [this](const char* nome, const char* rotulo, int topo) {
            auto* l = new ui::Label(this, QStringLiteral("lbl") + QString::fromLatin1(nome), L(rotulo));
            ui::setBounds(l, 12, topo + 4, 100, 16);
            auto* c = new ui::ComboBox(this, QStringLiteral("cb") + QString::fromLatin1(nome));
            ui::setBounds(c, 150, topo, 190, 22);
            return c;
        };
        porta = new ui::Edit(this, QStringLiteral("edtPorta"));
        auto* l = new ui::Label(this, QStringLiteral("lblPorta"), QStringLiteral("Porta"));
        ui::setBounds(l, 12, 48, 100, 16);
        ui::setBounds(porta, 150, 44, 190, 22);
        porta->SetText(porta_.Port);
        velocidade = linha("Velocidade", "Bits por segundo", 76);
        QStringList vs;
        for (int v : kVelocidades) vs << QString::number(v);
        velocidade->SetItems(vs);
        // A rate that is not in the list gives -1 here, and B_OKClick skips negative indexes, so
        // such a rate survives an OK with nothing chosen.
        velocidade->SetItemIndex(vs.indexOf(QString::number(porta_.BaudRate)));
        dados = linha("Dados", "Bits de dados", 106);
        dados->SetItems({"5", "6", "7", "8"});
        // The list starts at 5 bits, so 8 data bits select index 3, and B_OKClick adds the 5 back.
        dados->SetItemIndex(porta_.DataBits - 5);
        parada = linha("Parada", "Bits de parada", 136);
        parada->SetItems({"1", "1,5", "2"});
        parada->SetItemIndex(int(porta_.StopBits));
        paridade = linha("Paridade", "Paridade", 166);
        paridade->SetItems(kParidades);
        paridade->SetItemIndex(int(porta_.Parity));
        fluxo = linha("Fluxo", "Controle de fluxo", 196);
        fluxo->SetItems(kFluxos);
        fluxo->SetItemIndex(int(porta_.FlowControl));
    }
    // Writes the choices straight into the port. B_LeitorClick has closed it beforehand and opens
    // it again afterwards, which is when the new settings come into use. A combo without a choice
    // leaves its setting as it was.
    void B_OKClick(QObject*) override
    {
        porta_.Port = porta->Text().trimmed();
        if (velocidade->ItemIndex() >= 0) porta_.BaudRate = kVelocidades[velocidade->ItemIndex()];
        if (dados->ItemIndex() >= 0) porta_.DataBits = dados->ItemIndex() + 5;
        if (parada->ItemIndex() >= 0) porta_.StopBits = serial::TStopBits(parada->ItemIndex());
        if (paridade->ItemIndex() >= 0) porta_.Parity = serial::TParity(paridade->ItemIndex());
        if (fluxo->ItemIndex() >= 0) porta_.FlowControl = serial::TFlowControl(fluxo->ItemIndex());
        SetModalResult(ui::mrOk);
    }

    ui::Edit* porta = nullptr;
    ui::ComboBox *velocidade = nullptr, *dados = nullptr, *parada = nullptr, *paridade = nullptr, *fluxo = nullptr;

private:
    // The port being set up, not owned here; the public porta, without the underscore, is the edit
    // that holds its name.
    serial::TComPort& porta_;
};

}  // namespace

// Creates the port, the packet splitter and the indicators. The bank tabs must exist already,
// because the labels are placed on them, and the other reader methods use ComPortLeitor without a
// null test, so this has to run before them.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaLeitor()
{
    ComPortLeitor = new serial::TComPort(this, QStringLiteral("ComPortLeitor"));
    ComDataPacketLeitor = new serial::TComDataPacket(ComPortLeitor, this, QStringLiteral("ComDataPacketLeitor"));
    ComDataPacketLeitor->OnPacket = [this](QObject* s, const QString& p) { ui::run([&] { ComDataPacketLeitorPacket(s, p); }); };
    // One indicator per sheet that takes codes, each with its label.
    auto led = [this](const char* nome, QWidget* aba, const char* rotulo, const char* caption, int l, int t) {
        auto* x = new serial::TComLed(ComPortLeitor, this, QString::fromLatin1(nome));
        auto* lbl = new ui::Label(aba, QString::fromLatin1(rotulo), L(caption));
        ui::setBounds(lbl, l, t, 160, 16);
        ui::setFontColor(lbl, ui::clGreen);
        x->OnChange = [lbl](QObject*, bool on) { lbl->SetCaption(on ? L("Leitor CodBar ativado") : L("Leitor CodBar desativado")); };
        LedsLeitor.push_back({x, lbl});
    };
    led("ComLed1", TabSheet_terceiro, "lblCodBarBrd", "Leitor CodBar desativado", 580, 64);
    led("ComLed2", TabSheet2, "lblCodBarHSBC", "Leitor CodBar", 580, 64);
    led("ComLed3", BB.boleto, "lblCodBarBrasil", "Leitor CodBar", 580, 130);
    led("ComLed4", Real.boleto, "lblCodBarraReal", "Leitor CodBar", 580, 130);
    led("ComLed5", Unb.boleto, "lblCodBarraUnb", "Leitor CodBar", 580, 130);
    led("ComLed6", Ctb.boleto, "lblCodBarraCtb", "Leitor CodBar", 580, 130);
    led("ComLed7", Itau.boleto, "lblCodBarraItau", "Leitor CodBar", 580, 130);
    led("ComLed8", Santander.boleto, "lblCodBarraSantander", "Leitor CodBar", 580, 130);
    led("ComLed9", Bradesco.boleto, "Label235", "Leitor CodBar", 580, 130);
    led("ComLed10", Bradesco.contas, "Label263", "Leitor CodBar", 440, 24);
    led("ComLed11", Santander.contas, "Label269", "Leitor CodBar", 440, 24);
    led("ComLed12", Sofisa.titulo, "lblSofisaLeitorCodBarraDesativado", "Leitor CodBar", 580, 75);
    led("ComLed13", Banrisul.titulo, "lblBanrisulLeitorCodBarraDesativado", "Leitor CodBar", 580, 75);
    led("ComLed14", Safra.titulo, "lblSafraLeitorCodBarraDesativado", "Leitor CodBar", 580, 75);
    led("ComLedSicoob", Sicoob.titulo, "LblCodBarSicoob", "Leitor CodBar", 580, 75);
    led("ComLedCtoSicoob", Sicoob.contas, "LblCodBarCtoSicoob", "Leitor CodBar", 440, 24);
}

// Closes the port, looks up the settings of this company and station, applies them and opens the
// port again. When no row is found it returns quietly with the port closed and its former settings
// kept.
void TF_Titulo_Pagar_Detalhe_Modalidade::ConfiguraLeitorCodBar()
{
    try {
        if (ComPortLeitor->Connected()) ComPortLeitor->Close();
        Q_ParametroPerifericos.Close();
        Q_ParametroPerifericos.SQL.SetText(QStringLiteral("SELECT /*PRG #6018 */ * FROM norva_pcp.parametro_balanca\n"
                                                          " WHERE codigo_empresa = :codigo_empresa\n"
                                                          "   AND estacao        = :estacao"));
        Q_ParametroPerifericos.ParamByName(QStringLiteral("codigo_empresa")).SetAsInteger(U_NORVA::RetornaEmpresa().toInt());
        Q_ParametroPerifericos.ParamByName(QStringLiteral("estacao")).SetAsString(U_NORVA::RetornaNomeEstacao().toUpper());
        Q_ParametroPerifericos.Open();
        if (Q_ParametroPerifericos.IsEmpty()) return;
        auto f = [this](const char* n) -> data::Field& { return Q_ParametroPerifericos.FieldByName(QString::fromLatin1(n)); };
        serial::TComPort& p = *ComPortLeitor;
        p.Port = f("porta_leitor").AsString();
        const int velocidade = f("bits_segundos_leitor").AsInteger();
        // A stored rate outside the table is ignored: 9600 is taken, while 115200 leaves BaudRate
        // at its earlier value.
        if (std::find(std::begin(kVelocidades), std::end(kVelocidades), velocidade) != std::end(kVelocidades)) p.BaudRate = velocidade;
        const int dados = f("bits_dados_leitor").AsInteger();
        if (dados >= 5 && dados <= 8) p.DataBits = dados;
        const double parada = f("Bits_Parada_leitor").AsFloat();
        // 1.5 is exact in binary, so comparing with == works. Values other than 1 and 1.5 become
        // two stop bits.
        p.StopBits = parada == 1 ? serial::TStopBits::One : parada == 1.5 ? serial::TStopBits::OneAndHalf : serial::TStopBits::Two;
        const int paridade = kParidades.indexOf(f("Paridade_leitor").AsString());
        // "Par" is at position 1 and is cast to that value. "Espaço", at position 4, and words not
        // in the list both take the Space branch.
        p.Parity = paridade >= 0 && paridade < 4 ? serial::TParity(paridade) : serial::TParity::Space;
        const int fluxo = kFluxos.indexOf(f("Controle_Fluxo_leitor").AsString());
        if (fluxo >= 0) p.FlowControl = serial::TFlowControl(fluxo);
        ComDataPacketLeitor->StartString.clear();
        // A packet ends at carriage return plus line feed, so the reader has to send that pair
        // after a code. The delimiters are set before Open, so they are in place for the first
        // characters received.
        ComDataPacketLeitor->StopString = QStringLiteral("\r\n");
        ComDataPacketLeitor->Clear();
        p.Open();
    } catch (const data::Abort&) {
        // Caught ahead of the general handler so that an Abort goes on to the caller without the
        // error message.
        throw;
    } catch (const std::exception&) {
        ui::MessageDlg(L("Problemas ao abrir conexão com o leitor de CodBar!\nVerifique as suas configurações no cadastro de "
                         "parâmetros ou no botão \"Leitor\" desta Tela!"),
                       ui::MsgDlgType::Error, ui::mbOK);
    }
}

// The port stays closed while its settings are edited. The two try blocks are separate so that an
// exception in the dialog does not prevent the port from being opened again, and it is reopened
// whatever the dialog's result.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick(QObject*)
{
    try {
        if (ComPortLeitor->Connected()) ComPortLeitor->Close();
        TF_ConfiguraLeitor dialogo(*ComPortLeitor);
        dialogo.ShowModal();
    } catch (const std::exception&) {
    }
    try {
        if (!ComPortLeitor->Connected()) ComPortLeitor->Open();
    } catch (const std::exception&) {
    }
}

// Picks the target from the row's bank and payment code: first the utility page, then the boleto
// edit, and if neither is found a message asks for the bank.
void TF_Titulo_Pagar_Detalhe_Modalidade::ComDataPacketLeitorPacket(QObject*, const QString& Str)
{
    if (!MainTable) return;
    const QString texto = Str.trimmed();
    const double banco = MainTable->Active() ? campo("CODIGO_BANCO_MODALIDADE").AsFloat() : 0;
    const bool contas = codigo() == "11";
    // A utility code goes into its bound edit's field, a boleto's into the boleto edit.
    if (contas && (banco == 33 || banco == 41 || banco == 637 || banco == 756 || (banco == 237 && leiaute_pagfor == "CNAB 240"))) {
        if (TAbaContas* a = AbaContasModalidade()) {
            a->codigo->SetText(texto);
            // The text is shown in either case, but the field can take it only while the row is
            // being edited or inserted.
            if (emEdicaoOuInsercao()) campo("CODIGO_BARRA_BOLETO").SetAsString(texto);
            return;
        }
    }
    // Safra's page takes no code from the reader.
    TAbaCodBar* a = banco == 422 ? nullptr : AbaCodBarModalidade();
    if (a) {
        a->edit->SetText(texto);
        return;
    }
    ui::MessageDlg(L("Atenção!\nInforme o Banco da Modalidade para Ler o Codbar!"), ui::MsgDlgType::Error, ui::mbOK);
}

}  // namespace payables
