/*
 * Lets the user send the list's current invoice to a one-invoice report. On show, the dialog
 * copies number and company from the list's row; the destination company is typed or picked from a
 * search, and both ways end in the same look-up, which fills in its name. Preview and print share
 * one handler that builds the report from the same list row and hands it the destination text. The
 * list must therefore outlive the dialog and stay on the invoice while it is open.
 */
#include "invoices/U_RelNotasEntradaUnica.h"

#include "framework/C_Form.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_Preview.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_Relatorio_Nota_Entrada_Unica.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"

#include <QGroupBox>

namespace invoices {

namespace ui = platform::ui;
namespace data = platform::data;

// Keeps a plain pointer to the list and builds the controls by hand. The print and preview buttons
// are used at the end without being created here, so the base constructor must already have made
// them.
TF_RelNotasEntradaUnica::TF_RelNotasEntradaUnica(TF_NotasEntrada* Lista)
    : TF_Print_Form(Lista, QStringLiteral("F_RelNotasEntradaUnica")), lista_(Lista)
{
    SetCaption(QStringLiteral("Nota de Entrada"));
    SetBorderStyle(ui::BorderStyle::Dialog);
    SetClientSize(470, 200);

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel1"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);
    Label1 = new ui::Label(corpo, QStringLiteral("Label1"), QStringLiteral("Nota"));
    Label1->setGeometry(12, 12, 60, 16);
    NotaEntradaID = new ui::Edit(corpo, QStringLiteral("NotaEntradaID"));
    NotaEntradaID->setGeometry(80, 10, 100, 22);
    NotaEntradaID->setReadOnly(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Empresa"), corpo);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 40, 454, 90);
    Label2 = new ui::Label(GroupBox1, QStringLiteral("Label2"), QStringLiteral("&Origem"));
    Label2->setGeometry(10, 24, 60, 16);
    EmpresaOrigemID = new ui::Edit(GroupBox1, QStringLiteral("EmpresaOrigemID"));
    EmpresaOrigemID->setGeometry(72, 22, 60, 22);
    EmpresaOrigemID->setReadOnly(true);
    EmpresaOrigemRazaoSocial = new ui::Edit(GroupBox1, QStringLiteral("EmpresaOrigemRazaoSocial"));
    EmpresaOrigemRazaoSocial->setGeometry(164, 22, 280, 22);
    EmpresaOrigemRazaoSocial->setReadOnly(true);
    Label3 = new ui::Label(GroupBox1, QStringLiteral("Label3"), QStringLiteral("&Destino"));
    Label3->setGeometry(10, 56, 60, 16);
    EmpresaDestinoID = new ui::Edit(GroupBox1, QStringLiteral("EmpresaDestinoID"));
    EmpresaDestinoID->setGeometry(72, 54, 60, 22);
    EmpresaDestinoID->OnExit = [this](QObject* s) { EmpresaDestinoIDExit(s); };
    // F3 in the code box does the same as the search button. The button is created further down,
    // which is fine because the handler cannot run before the user presses a key.
    EmpresaDestinoID->OnKeyDown = [this](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k == Qt::Key_F3) {
            BtnPesquisaEmpresaDestino->Click();
            // Marks the key as handled, so that nothing else reacts to it.
            k = 0;
        }
    };
    // The buddies are what make the "&" letters in the captions work: Alt+D moves to the
    // destination box and Alt+O to the origin one.
    Label3->setBuddy(EmpresaDestinoID);
    Label2->setBuddy(EmpresaOrigemID);
    BtnPesquisaEmpresaDestino = new ui::SpeedButton(GroupBox1, QStringLiteral("BtnPesquisaEmpresaDestino"),
                                                    QStringLiteral("..."), QStringLiteral("Pesquisa a empresa"));
    BtnPesquisaEmpresaDestino->setGeometry(134, 54, 26, 22);
    BtnPesquisaEmpresaDestino->OnClick = [this](QObject* s) { BtnPesquisaEmpresaDestinoClick(s); };
    EmpresaDestinoRazaoSocial = new ui::Edit(GroupBox1, QStringLiteral("EmpresaDestinoRazaoSocial"));
    EmpresaDestinoRazaoSocial->setGeometry(164, 54, 280, 22);
    EmpresaDestinoRazaoSocial->setReadOnly(true);

    BuscaEmpresa.SQL.SetLines({QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL"), QStringLiteral("FROM NORVA_FIS.EMPRESA"),
                               QStringLiteral("WHERE CODIGO_EMPRESA = :CodEmpresa")});
    // The type is fixed once here; each look-up then sets just the value.
    BuscaEmpresa.ParamByName(QStringLiteral("CodEmpresa")).DataType = data::FieldType::Integer;

    // Both buttons run the same handler; the guard wraps it on creation.
    B_Imprime->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
}

void TF_RelNotasEntradaUnica::FormShow(QObject* Sender)
{
    TF_Print_Form::FormShow(Sender);
    // Reads whatever row the list stands on now, so the shown number and company match the row the
    // report will print.
    data::Query& nota = lista_->Q_Nota_Entrada;
    NotaEntradaID->SetText(nota.FieldByName(QStringLiteral("NOTA_ENTRADA")).AsString());
    EmpresaOrigemID->SetText(nota.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsString());
    EmpresaOrigemRazaoSocial->SetText(nota.FieldByName(QStringLiteral("RAZAO_SOCIAL_EMPRESA")).AsString());
}

void TF_RelNotasEntradaUnica::FormKeyPress(QObject*, QChar& Key)
{
    framework::EnterMovesOn(*this, Key, framework::EnterInMemo::MovesOn);
}

void TF_RelNotasEntradaUnica::BtnPesquisaEmpresaDestinoClick(QObject*)
{
    // Puts the focus on the code box before the search opens; a disabled control could not take
    // it.
    if (EmpresaDestinoID->isEnabled())
        SetActiveControl(EmpresaDestinoID);
    const QVariant v = framework::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT CODIGO_EMPRESA \"Código Empresa\", RAZAO_SOCIAL \"Razão Social\" FROM NORVA_FIS.EMPRESA "), 1,
        2, 1, framework::pgWordSearch);
    // A search closed without a choice gives no value, and the typed code then stays as it was.
    if (v.isValid() && !v.isNull() && !v.toString().isEmpty()) {
        EmpresaDestinoID->SetText(v.toString());
        // Setting the text does not count as leaving the box, so the look-up is called by hand to
        // fetch the name.
        EmpresaDestinoIDExit(EmpresaDestinoID);
    }
}

void TF_RelNotasEntradaUnica::EmpresaDestinoIDExit(QObject*)
{
    // Starts as unconfirmed, so each early return below leaves it that way; a found row is what
    // sets it to true.
    EmpresaDestinoOK = false;
    const QString texto = EmpresaDestinoID->Text().trimmed();
    if (texto.isEmpty()) {
        EmpresaDestinoRazaoSocial->SetText(QString());
        return;
    }
    bool inteiro = false;
    const int codigo = texto.toInt(&inteiro);
    // Letters and numbers too large for an int both fail the conversion: "12a" and "99999999999"
    // are refused, and the focus goes back to the box.
    if (!inteiro) {
        ui::MessageDlg(QStringLiteral("%1 não é um código válido.").arg(EmpresaDestinoID->Text()), ui::MsgDlgType::Error,
                       ui::mbOK);
        SetActiveControl(EmpresaDestinoID);
        return;
    }
    try {
        // Closes the query on every way out, errors included, so that the next look-up opens it
        // afresh with its own code.
        struct Fecha {
            data::Query& q;
            ~Fecha() { q.Close(); }
        } fecha{BuscaEmpresa};
        BuscaEmpresa.ParamByName(QStringLiteral("CodEmpresa")).SetAsInteger(codigo);
        BuscaEmpresa.Open();
        EmpresaDestinoRazaoSocial->SetText(BuscaEmpresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString());
        EmpresaDestinoOK = !BuscaEmpresa.IsEmpty();
        if (!EmpresaDestinoOK)
            ui::MessageDlg(QStringLiteral("O material %1 não existe.").arg(EmpresaDestinoID->Text()),
                           ui::MsgDlgType::Warning, ui::mbOK);
    } catch (const data::DataError&) {
        // A failed look-up leaves the company unconfirmed, without a message.
        EmpresaDestinoOK = false;
    }
}

void TF_RelNotasEntradaUnica::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form::B_VisualizaClick(Sender);
    // The report lives on the stack and reads the list's row by reference, so preview or printing
    // has to be finished with it when this method returns.
    TF_Relatorio_Nota_Entrada_Unica relatorio(lista_->Q_Nota_Entrada);
    relatorio.SetEmpresaDestino(EmpresaDestinoID->Text());
    // Any sender other than the preview button goes on to the printer.
    if (Sender == B_Visualiza) {
        framework::VisualizaRelatorio(relatorio);
        return;
    }
    relatorio.Device = platform::report::Report::DeviceType::Printer;
    relatorio.ShowPrintDialog = true;
    relatorio.Print(this);
}

}  // namespace invoices
