/*
 * Lets the user enter occurrences on the row that the title detail's history query is inserting.
 * The type code drives the dialog: LeTipoOcorrencia reads its rules and the user's permission, and
 * DBEdit1Exit turns them into a mask, a default text or a fixed ".". The complement box is not
 * bound to data, so its change handler copies each text into COMPLEMENTO. FormShow resets the box
 * and the date each time the dialog appears. The title detail calls LeTipoOcorrencia again before
 * a row is posted, so both places apply the same permission.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "payables/U_Titulo_Pagar_Controles.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
// Also serves as a marker: the change handler compares the box's current mask with this text to
// know that it holds a date. Setting a date mask written differently would leave the slashes in
// the stored complement.
const char* const kMascaraData = "!99/99/0000;0;";
}  // namespace

// Returns the defaults, with existe false, for a null, blank, non-numeric or unknown code. Callers
// must test existe before permissao, because the default permission of 0 would otherwise read as a
// refusal for a code that names no type.
TTipoOcorrencia LeTipoOcorrencia(const QVariant& Codigo)
{
    TTipoOcorrencia t;
    if (Codigo.isNull() || !Codigo.isValid() || Codigo.toString().trimmed().isEmpty()) return t;
    bool ok = false;
    const double codigo = Codigo.toDouble(&ok);
    if (!ok) return t;
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ TIPO_COMPLEMENTO, DESCRICAO, CAMPO_MODIFICACAO, COMPLEMENTO TEM_COMPLEMENTO, "
                                 "NORVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(CODIGO_OCORRENCIA) PERMISSAO "
                                 "FROM NORVA_FIN.OCORRENCIA_PAGAR WHERE CODIGO_OCORRENCIA = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsFloat(codigo);
    q.Open();
    if (q.IsEmpty()) return t;
    t.existe = true;
    t.tipoComplemento = q.Fields(0).AsString();
    t.descricao = q.Fields(1).AsString();
    t.campoModificacao = q.Fields(2).AsString();
    // A null flag means no complement, and a null permission on the next line counts as refused.
    t.temComplemento = q.Fields(3).IsNull() ? 0 : int(q.Fields(3).AsFloat());
    t.permissao = q.Fields(4).IsNull() ? 0 : int(q.Fields(4).AsFloat());
    return t;
}

QString MensagemSemPermissaoOcorrencia(const QString& Descricao)
{
    return L("Operação não permitida! Usuário: \"") + U_NORVA::RetornaUsuario() + L("\", não tem permissão na oocorrencia a pagar: \"")
           + Descricao + L("\".  Por favor, verifique!");
}

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"))
{
    SetCaption(L("Detalhes Ocorrências"));
    SetClientSize(600, 290);
    // The bound controls use the title detail's data source, so that form has to exist before this
    // dialog is constructed. Otherwise they are bound to nothing.
    data::DataSource* ds = F_Titulo_Pagar_Detalhe ? &F_Titulo_Pagar_Detalhe->DS_HistoricoOcorrencia : nullptr;
    QWidget* p = this;
    rotulo(p, "Label1", "Data", 12, 64, 90);
    VelmarDBDateTimeEdit1 = campoEdit(p, "VelmarDBDateTimeEdit1", ds, "DATA", 110, 60, 100);
    VelmarDBDateTimeEdit1->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    rotulo(p, "Label2", "Ocorrência", 12, 92, 90);
    DBEdit1 = campoEdit(p, "DBEdit1", ds, "ID_OCORRENCIA_PAGAR", 110, 88, 70);
    b_ocorrencia = busca(p, "b_ocorrencia", 182, 88);
    DBText3 = texto(p, "DBText3", ds, "DESCRICAO_OCORRENCIA", 210, 89, 380);
    rotulo(p, "Label3", "Complemento", 12, 120, 90);
    // Left unbound because the text shown can differ from the text stored, as with a date and its
    // slashes.
    VelmarMaskEdit1 = new ui::Edit(p, QStringLiteral("VelmarMaskEdit1"));
    ui::setBounds(VelmarMaskEdit1, 110, 116, 250, 22);
    ui::setColor(VelmarMaskEdit1, ui::clWindow);
    rotulo(p, "Label4", "Observação", 12, 148, 90);
    DBMemo1 = new ui::DBMemo(p, QStringLiteral("DBMemo1"));
    DBMemo1->SetDataSource(ds);
    DBMemo1->SetDataField(QStringLiteral("OBSERVACAO"));
    DBMemo1->MaxLength = 1024;
    ui::setBounds(DBMemo1, 110, 146, 480, 130);

    b_ocorrencia->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick);
    DBEdit1->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit);
    // F3 does the same as the search button and respects its enabled state. Setting the key to 0
    // marks it as handled.
    DBEdit1->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && b_ocorrencia->isEnabled()) {
            key = 0;
            b_ocorrencia->Click();
        }
    };
    VelmarMaskEdit1->OnChange = ui::method(this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::VelmarMaskEdit1Change);
    B_Novo->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoOcorrenciaClick);
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow(QObject* Sender)
{
    FirstTabField = VelmarDBDateTimeEdit1;
    TF_DetailGridBase::FormShow(Sender);
    // A field can be written only while the row is being inserted or edited. The date comes from
    // the server, so the workstation's clock has no influence, and the user cannot change it
    // because the box is disabled below.
    if (MainTable && MainTable->State() != data::DataSetState::Browse)
        MainTable->FieldByName(QStringLiteral("DATA")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    VelmarDBDateTimeEdit1->setEnabled(false);
    VelmarMaskEdit1->SetEditMask(QString());
    VelmarMaskEdit1->SetText(QString());
    // Called directly so that COMPLEMENTO is emptied along with the box, even if the box was
    // already empty and setting its text changed nothing.
    VelmarMaskEdit1Change(VelmarMaskEdit1);
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
}

// Offers only the types the user is permitted to use. A code typed by hand does not pass through
// this list, which is why DBEdit1Exit checks the permission itself.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick(QObject*)
{
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& p = *framework::F_PesquisaGlobal;
    p.Query.SQL.Clear();
    p.Query.SQL.SetText(L("SELECT /*PRG #4044*/ DESCRICAO \"Descrição\", CODIGO_OCORRENCIA \"Código\" FROM norva_fin.ocorrencia_pagar "
                          "WHERE UPPER(DESCRICAO) LIKE UPPER(:WordSearch) "
                          "AND norva_fin.pkg_ocorrencia_pagar.permissao_usuario(CODIGO_OCORRENCIA) = 1 ORDER BY DESCRICAO"));
    // Column 2 of the SELECT above is the code, so changing the order of its columns means
    // changing this number.
    p.ResultField = 2;
    p.WordSearch = true;
    const QVariant r = p.Open();
    // Without a chosen result the row keeps the code it had.
    if (r.isNull() || !r.isValid()) return;
    MainTable->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).SetAsFloat(r.toDouble());
    // Filling the field from code does not make the user leave the box, so the exit handler is run
    // by hand to apply the type's rules.
    DBEdit1Exit(DBEdit1);
}

// Applies the rules of the entered type to the complement box. "D" asks for a date, "C" takes free
// text that may be prefilled from the title, and "V" stores a fixed ".". A type without a
// complement stores "." too, because the title detail refuses to post a row whose complement is
// empty.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit(QObject*)
{
    if (!MainTable || MainTable->State() == data::DataSetState::Browse) return;
    data::Field& complemento = MainTable->FieldByName(QStringLiteral("COMPLEMENTO"));
    const TTipoOcorrencia t = LeTipoOcorrencia(MainTable->FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).AsVariant());
    if (t.existe) {
        complemento.EditMask.clear();
        if (t.permissao == 0) {
            ui::MessageDlg(MensagemSemPermissaoOcorrencia(t.descricao), ui::MsgDlgType::Error, ui::mbOK);
            if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
            // Aborting ends the handler before the refused type's rules and description reach the
            // row.
            throw data::Abort();
        }
        if (t.temComplemento == 1) {
            VelmarMaskEdit1->setEnabled(true);
            ui::setColor(VelmarMaskEdit1, ui::clWindow);
            if (t.tipoComplemento == "D") {
                VelmarMaskEdit1->SetEditMask(QString::fromLatin1(kMascaraData));
            } else if (t.tipoComplemento == "C") {
                VelmarMaskEdit1->SetEditMask(QString());
                data::Query* titulo = F_Titulo_Pagar_Detalhe ? F_Titulo_Pagar_Detalhe->MainTable : nullptr;
                // "U" proposes the title's number and "R" its number at the bank. Both stay
                // editable, while "G" below locks the box on a ".".
                if (t.campoModificacao == "U" && titulo)
                    VelmarMaskEdit1->SetText(titulo->FieldByName(QStringLiteral("NUMERO_TITULO")).AsString());
                else if (t.campoModificacao == "R" && titulo)
                    VelmarMaskEdit1->SetText(titulo->FieldByName(QStringLiteral("NUMERO_TITULO_BANCO")).AsString());
                else if (t.campoModificacao == "G") {
                    VelmarMaskEdit1->SetText(QStringLiteral("."));
                    VelmarMaskEdit1->setEnabled(false);
                    ui::setColor(VelmarMaskEdit1, ui::clBtnFace);
                }
            } else if (t.tipoComplemento == "V") {
                complemento.SetAsString(QStringLiteral("."));
                VelmarMaskEdit1->setEnabled(false);
            }
        } else {
            complemento.SetAsString(QStringLiteral("."));
            VelmarMaskEdit1->setEnabled(false);
            ui::setColor(VelmarMaskEdit1, ui::clMenu);
        }
    }
    // Runs for an unknown code as well, where the empty description clears the one left by the
    // previous type. The insert and update statements do not include this field, so it is for
    // display only.
    MainTable->FieldByName(QStringLiteral("DESCRICAO_OCORRENCIA")).SetAsString(t.descricao);
}

// Copies the box into the row at each change. With the date mask only the digits are kept, so
// 05/03/2024 is stored as 05032024. In browse state nothing is copied, since there is no row being
// edited to receive it.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::VelmarMaskEdit1Change(QObject*)
{
    if (!MainTable || MainTable->State() == data::DataSetState::Browse) return;
    QString texto = VelmarMaskEdit1->Text();
    // The date's slashes are not part of what is stored.
    if (VelmarMaskEdit1->EditMask() == QString::fromLatin1(kMascaraData)) texto.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    MainTable->FieldByName(QStringLiteral("COMPLEMENTO")).SetAsString(texto);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoOcorrenciaClick(QObject* Sender)
{
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    TF_DetailGrid2::B_NovoClick(Sender);
}

}  // namespace payables
