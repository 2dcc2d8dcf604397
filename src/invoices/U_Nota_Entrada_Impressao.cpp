/*
 * Lets the user choose the customer, the carrier and the rural property that go with an invoice,
 * and writes them into the current row of the list's Q_Nota_Entrada. FormShow must run first: it
 * reads the calculo_faturamento setting, on which other handlers branch through metodo, and puts
 * the row in edit state. The search buttons and the exit handlers then fill fields and captions,
 * and B_OKClick checks the entries and has the list save the row. Besides that row, the dialog
 * shares id_propriedade and situacao_impressao with the list.
 */
#include "invoices/U_Nota_Entrada_Impressao.h"

#include "framework/C_PesquisaGlobal2.h"
#include "framework/U_NORVA.h"
#include "invoices/U_NotasEntrada.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"

namespace invoices {

namespace ui = platform::ui;
namespace data = platform::data;
using U_NORVA::BuscaValor;

TF_Nota_Entrada_Impressao* F_Nota_Entrada_Impressao = nullptr;

namespace {

// F3 in an edit clicks its search button (only while enabled, when asked).
void f3Pesquisa(ui::Edit* edit, ui::SpeedButton* botao, bool soHabilitado)
{
    // The key is zeroed before the click, so F3 is already used up while the search is open. The
    // customer and property edits ask for the enabled test; the carrier's edit passes false and
    // goes without it.
    edit->OnKeyDown = [botao, soHabilitado](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k != Qt::Key_F3 || (soHabilitado && !botao->isEnabled()))
            return;
        k = 0;
        botao->Click();
    };
}

// A null lookup result becomes an empty text, which clears the name beside the code instead of
// leaving the last one there.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

TF_Nota_Entrada_Impressao::TF_Nota_Entrada_Impressao(TF_NotasEntrada* Lista)
    : TFilter(Lista, QStringLiteral("F_Nota_Entrada_Impressao")), lista_(Lista)
{
    SetCaption(QStringLiteral("Impressão"));
    SetClientSize(480, 170);
    auto linha = [this](int y, const char* rotulo, ui::Label*& l) {
        l = new ui::Label(this, QStringLiteral("Label%1").arg(y / 30 + 1), QString::fromUtf8(rotulo));
        l->setGeometry(12, y + 2, 90, 16);
    };
    linha(60, "Cliente", Label2);
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->SetDataSource(&Lista->DS_Nota_Entrada);
    DBEdit1->SetDataField(QStringLiteral("CODIGO_CLIENTE"));
    DBEdit1->setGeometry(104, 60, 80, 22);
    b_Cliente = new ui::SpeedButton(this, QStringLiteral("b_Cliente"), QStringLiteral("..."));
    b_Cliente->setGeometry(186, 60, 24, 22);
    DBText1 = new ui::DBText(this, QStringLiteral("DBText1"));
    DBText1->SetDataSource(&Lista->DS_Nota_Entrada);
    DBText1->SetDataField(QStringLiteral("RAZAO_SOCIAL_CLIENTE"));
    DBText1->setGeometry(214, 62, 260, 18);

    linha(90, "Transportadora", Label3);
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->SetDataSource(&Lista->DS_Nota_Entrada);
    DBEdit2->SetDataField(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"));
    DBEdit2->setGeometry(104, 90, 80, 22);
    b_transportadora = new ui::SpeedButton(this, QStringLiteral("b_transportadora"), QStringLiteral("..."));
    b_transportadora->setGeometry(186, 90, 24, 22);
    Lb_Transportadora = new ui::Label(this, QStringLiteral("Lb_Transportadora"), QString());
    Lb_Transportadora->setGeometry(214, 92, 260, 18);

    linha(120, "Propriedade", Label4);
    Edit_Propriedade = new ui::Edit(this, QStringLiteral("Edit_Propriedade"));
    Edit_Propriedade->setGeometry(104, 120, 80, 22);
    b_propriedade = new ui::SpeedButton(this, QStringLiteral("b_propriedade"), QStringLiteral("..."));
    b_propriedade->setGeometry(186, 120, 24, 22);
    Lb_Propriedade = new ui::Label(this, QStringLiteral("Lb_Propriedade"), QStringLiteral("-"));
    Lb_Propriedade->setGeometry(214, 122, 260, 18);

    b_Cliente->OnClick = [this](QObject* s) { b_ClienteClick(s); };
    b_transportadora->OnClick = [this](QObject* s) { b_transportadoraClick(s); };
    b_propriedade->OnClick = [this](QObject* s) { b_propriedadeClick(s); };
    DBEdit1->OnExit = [this](QObject* s) { DBEdit1Exit(s); };
    DBEdit2->OnExit = [this](QObject* s) { DBEdit2Exit(s); };
    Edit_Propriedade->OnExit = [this](QObject* s) { Edit_PropriedadeExit(s); };
    f3Pesquisa(DBEdit1, b_Cliente, true);
    f3Pesquisa(DBEdit2, b_transportadora, false);
    f3Pesquisa(Edit_Propriedade, b_propriedade, true);
    OnShow = [this](QObject* s) { FormShow(s); };
}

// Exact, case-sensitive comparison with the trimmed setting. Until FormShow has read it
// calculoFaturamento_ is empty and no method name matches.
bool TF_Nota_Entrada_Impressao::metodo(const char* nome) const
{
    return calculoFaturamento_ == QLatin1String(nome);
}

// The setting is read first because metodo depends on it, both here and in Edit_PropriedadeExit.
// METODO_A hides the customer controls and copies the stored property code to the edit. Any other
// value also looks up the property's name and sets situacao_impressao: a row with customer 15
// gives I, customer 0 gives G.
void TF_Nota_Entrada_Impressao::FormShow(QObject*)
{
    data::Query& nota = lista_->Q_Nota_Entrada;
    calculoFaturamento_ = texto(U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_faturamento"))).trimmed();
    DBEdit2Exit(DBEdit2);
    const QString propriedade = nota.FieldByName(QStringLiteral("ID_PROPRIEDADE_RURAL")).AsString();
    if (metodo("METODO_A")) {
        for (QWidget* w : std::initializer_list<QWidget*>{Label2, DBEdit1, b_Cliente, DBText1})
            w->setVisible(false);
        Edit_Propriedade->SetText(propriedade);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{Label4, Edit_Propriedade, b_propriedade, Lb_Propriedade})
            w->setVisible(true);
        Lb_Propriedade->setText(QStringLiteral("-"));
        Edit_Propriedade->SetText(propriedade);
        Edit_PropriedadeExit(Edit_Propriedade);
        const double cliente = nota.FieldByName(QStringLiteral("codigo_cliente")).AsFloat();
        lista_->situacao_impressao = cliente != 0 ? QStringLiteral("I") : QStringLiteral("G");
    }
    // The lookups above only read the row, so edit state can wait until here. The field writes of
    // the search and exit handlers and the save in B_OKClick depend on it.
    nota.Edit();
    lista_->id_propriedade = 0;
}

// The chosen code goes into the field, not the edit, so DBEdit1Exit is called by hand to fetch the
// name. An empty result keeps the present customer.
void TF_Nota_Entrada_Impressao::b_ClienteClick(QObject*)
{
    SetActiveControl(DBEdit1);
    const QVariant v = framework::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT razao_social \"Razão Social\", codigo_cliente \"Código\", cgc \"CGC\", "
                       "nome_fantazia \"Fantasia\" FROM NORVA_FIN.CLIENTE"),
        2, 1, 1, framework::pgWordSearch);
    if (texto(v).isEmpty())
        return;
    lista_->Q_Nota_Entrada.FieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(data::Value(v.toDouble()));
    DBEdit1Exit(DBEdit1);
}

void TF_Nota_Entrada_Impressao::b_transportadoraClick(QObject*)
{
    SetActiveControl(DBEdit2);
    const QVariant v = framework::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT razao_social \"Razão Social\", sequencial_transportadora \"Código\" FROM NORVA_VEN.TRANSPORTADORA"),
        2, 1, 1, framework::pgWordSearch);
    if (texto(v).isEmpty())
        return;
    lista_->Q_Nota_Entrada.FieldByName(QStringLiteral("sequencial_transportadora")).setValue(data::Value(v.toDouble()));
    DBEdit2Exit(DBEdit2);
}

// METODO_A searches the NORVA_PEC properties and any other setting the norva_coop ones, the same
// split Edit_PropriedadeExit uses for the name, so both must change together. Outside METODO_A a
// row with a customer offers only the properties that share its id_entidade; without one the whole
// table is offered.
void TF_Nota_Entrada_Impressao::b_propriedadeClick(QObject*)
{
    SetActiveControl(Edit_Propriedade);
    QString sql;
    if (metodo("METODO_A")) {
        sql = QStringLiteral("SELECT DESCRICAO \"Descrição\", id_propriedade_rural \"Código\" FROM NORVA_PEC.PROPRIEDADE_RURAL");
    } else {
        sql = QStringLiteral("SELECT p.endereco \"Endereço\", p.id_propriedade_rural \"Código\" FROM norva_coop.propriedade_rural p");
        const data::Field& cliente = lista_->Q_Nota_Entrada.FieldByName(QStringLiteral("codigo_cliente"));
        // The customer code goes into the text as a number only.
        if (!cliente.IsNull())
            sql += QStringLiteral(" , norva_fin.cliente c WHERE c.id_entidade = p.id_entidade AND c.codigo_cliente = ")
                   + QString::number(qint64(cliente.AsFloat()));
    }
    const QVariant v = framework::F_PesquisaGlobal2->Open(sql, 2, 1, 1, framework::pgWordSearch);
    if (texto(v).isEmpty())
        return;
    Edit_Propriedade->SetText(v.toString());
    Edit_PropriedadeExit(Edit_Propriedade);
}

// Looks up by the field's value, not the edit's text, and writes the name to RAZAO_SOCIAL_CLIENTE,
// from which DBText1 shows it. Because it writes, the row must be in edit state.
void TF_Nota_Entrada_Impressao::DBEdit1Exit(QObject*)
{
    data::Query& nota = lista_->Q_Nota_Entrada;
    const QVariant nome = BuscaValor(QStringLiteral("NORVA_FIN.CLIENTE"), QStringLiteral("Razao_Social"),
                                     QStringLiteral("Codigo_Cliente"), QString(),
                                     nota.FieldByName(QStringLiteral("CODIGO_CLIENTE")).value().toVariant());
    nota.FieldByName(QStringLiteral("RAZAO_SOCIAL_CLIENTE")).SetAsString(texto(nome));
}

// Only a caption changes here, so FormShow may call it before the row is being edited.
void TF_Nota_Entrada_Impressao::DBEdit2Exit(QObject*)
{
    const QVariant nome = BuscaValor(QStringLiteral("NORVA_VEN.TRANSPORTADORA"), QStringLiteral("Razao_Social"),
                                     QStringLiteral("Sequencial_Transportadora"), QString(),
                                     lista_->Q_Nota_Entrada.FieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).value().toVariant());
    Lb_Transportadora->setText(texto(nome));
}

void TF_Nota_Entrada_Impressao::Edit_PropriedadeExit(QObject*)
{
    const QString typed = Edit_Propriedade->Text().trimmed();
    if (metodo("METODO_A")) {
        Lb_Propriedade->setText(texto(BuscaValor(QStringLiteral("NORVA_PEC.Propriedade_Rural"), QStringLiteral("descricao"),
                                                 QStringLiteral("id_propriedade_rural"), QString(), typed)));
        data::Field& f = lista_->Q_Nota_Entrada.FieldByName(QStringLiteral("ID_PROPRIEDADE_RURAL"));
        // Text that is no number stores null: 12 gives 12, while 12a gives null and stays in the
        // edit for B_OKClick to refuse. Outside METODO_A the field is left for OK to write.
        bool ok = false;
        const double id = typed.toDouble(&ok);
        f.setValue(ok ? data::Value(id) : data::Value());
    } else {
        Lb_Propriedade->setText(texto(BuscaValor(QStringLiteral("NORVA_COOP.Propriedade_Rural"), QStringLiteral("endereco"),
                                                 QStringLiteral("id_propriedade_rural"), QString(), typed)));
    }
}

void TF_Nota_Entrada_Impressao::B_OKClick(QObject*)
{
    SetActiveControl(nullptr);
    data::Query& nota = lista_->Q_Nota_Entrada;
    // METODO_C skips this check. Under the other settings a null customer code matches no row
    // either, so an invoice without a customer is refused before the fields below are touched.
    if (!metodo("METODO_C")) {
        data::Query q;
        q.SQL.SetLines({QStringLiteral("SELECT 1 FROM norva_fin.cliente "), QStringLiteral(" WHERE codigo_cliente = :codigo ")});
        q.ParamByName(QStringLiteral("codigo")).setValue(nota.FieldByName(QStringLiteral("codigo_cliente")).value());
        q.Open();
        if (q.IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Cliente não cadastrado !"), ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
    }
    // A row with no customer document takes the supplier's CGC, provided a customer is registered
    // under it.
    data::Field& cgcCliente = nota.FieldByName(QStringLiteral("CGC_CLIENTE"));
    if (cgcCliente.AsString().trimmed().isEmpty()) {
        const QVariant cgc = BuscaValor(QStringLiteral("NORVA_FIN.CLIENTE"), QStringLiteral("CGC"), QStringLiteral("CGC"),
                                        QString(), nota.FieldByName(QStringLiteral("CGC_FORNECEDOR")).AsString());
        cgcCliente.SetAsString(texto(cgc));
    }
    data::Field& propriedade = nota.FieldByName(QStringLiteral("ID_PROPRIEDADE_RURAL"));
    const QString typed = Edit_Propriedade->Text().trimmed();
    // The edit is read again because outside METODO_A its exit handler leaves the field alone. 35
    // goes to id_propriedade and to the row; an empty edit sets the row's property to null; 35x
    // stops with a message.
    if (!typed.isEmpty()) {
        bool ok = false;
        const double id = typed.toDouble(&ok);
        if (!ok) {
            ui::MessageDlg(QStringLiteral("%1 não é um código válido.").arg(typed), ui::MsgDlgType::Error, ui::mbOK);
            SetActiveControl(Edit_Propriedade);
            throw data::Abort();
        }
        lista_->id_propriedade = id;
        propriedade.setValue(data::Value(id));
    } else {
        propriedade.setValue(data::Value());
    }
    // The modal result is set last, so an exception in any step above leaves the dialog without an
    // OK.
    if (nota.State() == data::DataSetState::Edit)
        lista_->GravaNotaCorrente();
    SetModalResult(ui::mrOk);
}

void TF_Nota_Entrada_Impressao::B_CancelaClick(QObject*)
{
    // The same value FormShow starts with, so the list gets no property from a cancelled dialog.
    lista_->id_propriedade = 0;
    SetModalResult(ui::mrCancel);
}

}  // namespace invoices
