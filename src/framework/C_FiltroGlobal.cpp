/*
 * Lets the user compose a condition and a sort order over a query's fields and wraps a base
 * statement in them. Filtro loads the dialog from the query and saves its parameters; the operator
 * buttons append pieces to MemoWhere, and the sort page fills ListFieldOrderSelect. B_OKClick
 * checks both, builds the statement from SQL_MAINTABLE and tries it on Query1 before ending the
 * dialog. The caller gets the statement as text, and the query's own SQL is not changed here.
 * SQL_MAINTABLE and CONDICAO_EXTRA have to be set before the call.
 */
#include "framework/C_FiltroGlobal.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/SqlTokenizer.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QGroupBox>
#include <QRegularExpression>

#include <stdexcept>

namespace framework {

namespace data = platform::data;
namespace ui = platform::ui;

// Doubling the inner quotes keeps the name one quoted identifier: A"B becomes "A""B". A quoted
// name matches by exact case, so FieldName must be spelled as the wrapped SELECT delivers it.
QString NomeColunaSQL(const QString& FieldName)
{
    QString inner = FieldName;
    inner.replace('"', QStringLiteral("\"\""));
    return '"' + inner + '"';
}

// Copies name, type and value out of the query, so the list stays usable when the SQL changes.
// Bound() tells a parameter that was given a value from one that was not.
TParametrosFiltro SalvaParametros(data::Query& Query)
{
    TParametrosFiltro out;
    data::Params& params = Query.GetParams();
    for (int i = 0; i < params.Count(); ++i)
        out.push_back({params[i].value(), params[i].Name(), params[i].DataType, params[i].Bound()});
    return out;
}

void RestauraParametros(data::Query& Query, const TParametrosFiltro& Parametros)
{
    for (const TParametroFiltro& p : Parametros) {
        data::Param* target = Query.GetParams().FindParam(p.Nome);
        if (!target)
            continue;
        target->DataType = p.Tipo;
        // A parameter that had no value when saved gets only its type back.
        if (p.Atribuido)
            target->setValue(p.Valor);
    }
}

QString CommaText(const QStringList& Itens)
{
    QStringList parts;
    for (const QString& item : Itens) {
        // An empty item is quoted too, otherwise it would vanish on reading when it is the last
        // one. The items A, B C and an empty one give A,"B C","".
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == '"' || c == ',')
                quote = true;
        if (quote) {
            QString inner = item;
            inner.replace('"', QStringLiteral("\"\""));
            parts << '"' + inner + '"';
        } else {
            parts << item;
        }
    }
    return parts.join(',');
}

QStringList FromCommaText(const QString& Texto)
{
    // Unquoted items end at a comma or a blank; quoted ones at their closing quote.
    QStringList items;
    // A,"B ""C""",D E reads as four items: A, B "C", D and E. Two commas in a row give an empty
    // item between them, a trailing comma gives none, and an unclosed quote takes the rest of the
    // text.
    qsizetype i = 0;
    const qsizetype n = Texto.size();
    auto skipBlanks = [&] {
        while (i < n && Texto[i].unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (Texto[i] == '"') {
            ++i;
            while (i < n) {
                if (Texto[i] == '"') {
                    if (i + 1 < n && Texto[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Texto[i++];
            }
        } else {
            while (i < n && Texto[i] != ',' && Texto[i].unicode() > ' ')
                item += Texto[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && Texto[i] == ',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

namespace {

// The leading blank is part of the marker: it makes CommaText quote the item, and
// AjustaOrderByDesc looks for it.
const QString kDesc = QStringLiteral(" desc");

bool endsWithDesc(const QString& item) { return item.endsWith(kDesc, Qt::CaseInsensitive); }

QString withoutDesc(const QString& item) { return endsWithDesc(item) ? item.left(item.size() - kDesc.size()) : item; }

int indexOfText(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A typed number as SQL reads one; anything else becomes a text literal.
bool isNumberLiteral(const QString& s)
{
    // 12.50 and -3 pass; 12,50 and 1e5 do not and end up quoted.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    return number.match(s).hasMatch();
}

QString textLiteral(const QString& s) { return QString::fromStdString(data::sql::quoteString(s.toStdString())); }

}  // namespace

TF_FiltroGlobal::TF_FiltroGlobal(QObject* owner, const QString& name) : ui::Form(owner, name)
{
    SetCaption(QStringLiteral("Filtro"));
    SetBorderStyle(ui::BorderStyle::Dialog);
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(600, 400);

    Panel_ToolBar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 42);
    ui::setColor(Panel_ToolBar, ui::clWhite);
    ToolBar1 = new ui::ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ui::setAlign(ToolBar1, ui::Align::Client);
    B_OK = ToolBar1->AddButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, ui::method(this, &TF_FiltroGlobal::B_OKClick));
    B_Cancela = ToolBar1->AddButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {},
                                    ui::method(this, &TF_FiltroGlobal::B_CancelaClick));

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    ui::setAlign(PageControl1, ui::Align::Client);

    // Criterion page
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Critério de Seleção"));
    auto* labelCamposWhere = new ui::Label(TabSheet1, QStringLiteral("Label1"), QStringLiteral("Campos disponíveis"));
    labelCamposWhere->setGeometry(8, 4, 160, 16);
    ListFieldWhere = new QListWidget(TabSheet1);
    ListFieldWhere->setObjectName(QStringLiteral("ListFieldWhere"));
    ListFieldWhere->setSortingEnabled(true);
    ListFieldWhere->setGeometry(8, 22, 170, 300);
    auto* labelCriterio = new ui::Label(TabSheet1, QStringLiteral("Label2"), QStringLiteral("Critério"));
    labelCriterio->setGeometry(186, 4, 160, 16);
    MemoWhere = new ui::Memo(TabSheet1, QStringLiteral("MemoWhere"));
    MemoWhere->setGeometry(186, 22, 398, 150);
    SpeedButton1 = new ui::SpeedButton(TabSheet1, QStringLiteral("SpeedButton1"), QStringLiteral("&Limpar"));
    SpeedButton1->setGeometry(186, 176, 80, 22);
    SpeedButton1->OnClick = ui::method(this, &TF_FiltroGlobal::SpeedButton1Click);
    SpeedButton2 = new ui::SpeedButton(TabSheet1, QStringLiteral("SpeedButton2"), QStringLiteral("&Restaurar"));
    SpeedButton2->setGeometry(270, 176, 80, 22);
    SpeedButton2->OnClick = ui::method(this, &TF_FiltroGlobal::SpeedButton2Click);

    auto* operadores = new QGroupBox(QStringLiteral("Operadores"), TabSheet1);
    operadores->setObjectName(QStringLiteral("GroupBox1"));
    operadores->setGeometry(186, 204, 398, 118);
    int slot = 0;
    auto op = [&](const QString& nm, const QString& caption, const QString& hint, std::function<void()> action) {
        auto* b = new ui::SpeedButton(operadores, nm, caption, hint);
        // Four buttons to a row, placed by the order of the op calls and not by their names. The
        // sixth has slot 5 and lands at x = 8 + 1 * 96 = 104, y = 20 + 1 * 24 = 44.
        b->setGeometry(8 + (slot % 4) * 96, 20 + (slot / 4) * 24, 92, 22);
        ++slot;
        b->OnClick = [action = std::move(action)](QObject*) { action(); };
        return b;
    };
    // These factories only build an action; the value is asked for when the button is clicked. The
    // texts are captured by copy because the factory's parameters are gone by then.
    auto expr = [this](const QString& titulo, const QString& operador) {
        return [this, titulo, operador] { acrescenta(Expressao(titulo, operador)); };
    };
    auto like = [this](int opcao) { return [this, opcao] { acrescenta(ExpressaoLike(opcao)); }; };
    auto text = [this](const QString& t) { return [this, t] { acrescenta(t); }; };
    SpeedButton3 = op(QStringLiteral("SpeedButton3"), QStringLiteral("="), QStringLiteral("Igual"), expr(QStringLiteral("Valor igual a"), QStringLiteral("=")));
    SpeedButton6 = op(QStringLiteral("SpeedButton6"), QStringLiteral("<>"), QStringLiteral("Diferente"), expr(QStringLiteral("Diferente de"), QStringLiteral("<>")));
    SpeedButton14 = op(QStringLiteral("SpeedButton14"), QStringLiteral("<"), QStringLiteral("Menor"), expr(QStringLiteral("Menor que"), QStringLiteral("<")));
    SpeedButton16 = op(QStringLiteral("SpeedButton16"), QStringLiteral(">"), QStringLiteral("Maior"), expr(QStringLiteral("Maior que"), QStringLiteral(">")));
    SpeedButton13 = op(QStringLiteral("SpeedButton13"), QStringLiteral("<="), QStringLiteral("Menor ou Igual"), expr(QStringLiteral("Menor ou igual a"), QStringLiteral("<=")));
    SpeedButton15 = op(QStringLiteral("SpeedButton15"), QStringLiteral(">="), QStringLiteral("Maior ou Igual"), expr(QStringLiteral("Maior ou igual a"), QStringLiteral(">=")));
    SpeedButton7 = op(QStringLiteral("SpeedButton7"), QStringLiteral("Iniciado por"), {}, like(1));
    SpeedButton11 = op(QStringLiteral("SpeedButton11"), QStringLiteral("Contendo"), {}, like(2));
    SpeedButton10 = op(QStringLiteral("SpeedButton10"), QStringLiteral("Finalizado por"), {}, like(3));
    SpeedButton9 = op(QStringLiteral("SpeedButton9"), QStringLiteral("E"), {}, text(QStringLiteral(" AND ")));
    SpeedButton8 = op(QStringLiteral("SpeedButton8"), QStringLiteral("OU"), {}, text(QStringLiteral(" OR ")));
    SpeedButton4 = op(QStringLiteral("SpeedButton4"), QStringLiteral("("), QStringLiteral("Abre Parênteses"), text(QStringLiteral(" ( ")));
    SpeedButton5 = op(QStringLiteral("SpeedButton5"), QStringLiteral(")"), QStringLiteral("Fecha Parênteses"), text(QStringLiteral(" ) ")));
    SpeedButton12 = op(QStringLiteral("SpeedButton12"), QStringLiteral("Período"), {}, [this] { SpeedButton12Click(SpeedButton12); });

    // Sort page
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Classificação"));
    auto* labelCampos = new ui::Label(TabSheet2, QStringLiteral("Label3"), QStringLiteral("Campos disponíveis"));
    labelCampos->setGeometry(8, 4, 200, 16);
    ListFieldOrder = new QListWidget(TabSheet2);
    ListFieldOrder->setObjectName(QStringLiteral("ListFieldOrder"));
    ListFieldOrder->setSortingEnabled(true);
    ListFieldOrder->setGeometry(8, 22, 230, 300);
    auto* labelOrdem = new ui::Label(TabSheet2, QStringLiteral("Label4"), QStringLiteral("Classificar por"));
    labelOrdem->setGeometry(354, 4, 200, 16);
    // Left unsorted, unlike the two lists of available fields: the order of its items is the order
    // of the ORDER BY columns.
    ListFieldOrderSelect = new QListWidget(TabSheet2);
    ListFieldOrderSelect->setObjectName(QStringLiteral("ListFieldOrderSelect"));
    ListFieldOrderSelect->setGeometry(354, 22, 230, 300);
    B_adiciona = new ui::SpeedButton(TabSheet2, QStringLiteral("B_adiciona"), QStringLiteral("&Adiciona >>"));
    B_adiciona->setGeometry(246, 80, 100, 24);
    B_adiciona->OnClick = ui::method(this, &TF_FiltroGlobal::B_adicionaClick);
    B_Remove = new ui::SpeedButton(TabSheet2, QStringLiteral("B_Remove"), QStringLiteral("<< &Remove"));
    B_Remove->setGeometry(246, 110, 100, 24);
    B_Remove->OnClick = ui::method(this, &TF_FiltroGlobal::B_RemoveClick);
    ckDesc = new ui::CheckBox(TabSheet2, QStringLiteral("ckDesc"), QStringLiteral("Decrescente"));
    ckDesc->setGeometry(246, 146, 100, 20);
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this, ui::guarded([this] { B_adicionaClick(ListFieldOrder); }));
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this, ui::guarded([this] { B_RemoveClick(ListFieldOrderSelect); }));
}

// Returns the statement to run: the composed one after OK, or Tabela's current text after Cancel.
// Oculto skips the dialog and confirms at once with the criterion and sort already held; a failure
// then leaves as an Abort instead of a return value.
QString TF_FiltroGlobal::Filtro(data::Query& Tabela, bool Oculto)
{
    MTable = &Tabela;
    // Kept for B_OKClick, whose trial query needs the same values where SQL_MAINTABLE contains
    // parameters.
    ParametersValues = SalvaParametros(Tabela);
    ParametersCount = int(ParametersValues.size());

    ListFieldWhere->clear();
    ListFieldOrder->clear();
    QStringList selecionados;
    // The sort choice survives from an earlier call, so those fields must not be offered again as
    // available.
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i)
        selecionados << ListFieldOrderSelect->item(i)->text();
    if (Tabela.Active()) {
        for (int i = 0; i < Tabela.FieldCount(); ++i) {
            const data::Field& f = Tabela.Fields(i);
            // A calculated field is not a column of the statement, so the database could not
            // filter or sort by it.
            if (f.Calculated())
                continue;
            ListFieldWhere->addItem(f.FieldName());
            const bool escolhido = selecionados.contains(f.FieldName(), Qt::CaseInsensitive) ||
                                   selecionados.contains(f.FieldName() + kDesc, Qt::CaseInsensitive);
            if (!escolhido)
                ListFieldOrder->addItem(f.FieldName());
        }
    }
    StrWhere = MemoWhere->Text();

    if (Oculto) {
        B_OKClick(nullptr);
        return ResultCommand;
    }
    return ShowModal() == ui::mrOk ? ResultCommand : Tabela.SQL.Text();
}

QString TF_FiltroGlobal::criterioConferido() const
{
    // Each part must be one condition before it is pasted into the statement.
    const QString memo = MemoWhere->Text().trimmed();
    const QString extra = CONDICAO_EXTRA.trimmed();
    if (!memo.isEmpty())
        U_NORVA::checkedSql(memo, U_NORVA::SqlFragment::Condition);
    if (!extra.isEmpty())
        U_NORVA::checkedSql(extra, U_NORVA::SqlFragment::Condition);
    // Parentheses around each part keep an OR inside it: A = 1 OR B = 2 with the extra C = 3 gives
    // (A = 1 OR B = 2) AND (C = 3). Without them the extra condition would bind only to B = 2.
    if (!memo.isEmpty() && !extra.isEmpty())
        return '(' + MemoWhere->Text() + ") AND (" + CONDICAO_EXTRA + ')';
    if (!memo.isEmpty())
        return '(' + MemoWhere->Text() + ')';
    if (!extra.isEmpty())
        return '(' + CONDICAO_EXTRA + ')';
    return {};
}

QString TF_FiltroGlobal::ordemConferida() const
{
    QStringList itens;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) {
        const QString item = ListFieldOrderSelect->item(i)->text().trimmed();
        // For the lookup the sort suffix and the outer quotes are removed and doubled quotes made
        // single; the list entry itself goes into the clause.
        QString campo = withoutDesc(item);
        if (campo.size() > 2 && campo.startsWith('"') && campo.endsWith('"'))
            campo = campo.mid(1, campo.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        // Only a real column of the current query may be sorted by; the exception ends in
        // B_OKClick's message.
        if (!MTable || !MTable->FindField(campo) || MTable->FindField(campo)->Calculated())
            throw data::DataError(QStringLiteral("Campo de classificação desconhecido: %1").arg(item));
        itens << item;
    }
    if (itens.isEmpty())
        return {};
    return AjustaOrderByDesc(CommaText(itens).trimmed());
}

QString TF_FiltroGlobal::AjustaOrderByDesc(const QString& texto) const
{
    // The comma text quotes every item with a blank; for "FIELD desc" the closing quote
    // moves in front of the blank so that only the name is quoted.
    QString s = texto;
    const QString marca = QStringLiteral(" desc\"");
    // For "NOME desc" the mark is found at 5; the quote at 5 + 6 - 1 = 10 is removed and one is
    // inserted at 5, giving "NOME" desc. That item no longer holds the mark, so the loop ends once
    // every such item has been turned.
    for (qsizetype at = s.toLower().indexOf(marca); at >= 0; at = s.toLower().indexOf(marca)) {
        s.remove(at + marca.size() - 1, 1);
        s.insert(at, '"');
    }
    return s;
}

void TF_FiltroGlobal::B_OKClick(QObject*)
{
    const QString base = "SELECT * FROM ( " + SQL_MAINTABLE + ") X";
    try {
        const QString C = criterioConferido();
        const QString S = ordemConferida();
        // The clause needs no blank in front, because a comment separates words in SQL. Without
        // sort fields both the marker and the ORDER BY are left out.
        const QString ordem = S.isEmpty() ? QString() : "/* Clausula ORDER BY */ order by " + S;
        // The trial adds 1 = 0, so the database checks names and syntax without delivering rows. C
        // is made only of parenthesised parts joined by AND, so the added condition applies to all
        // of it.
        const QString teste = base + (C.isEmpty() ? QStringLiteral(" where 1 = 0") : " where " + C + " and 1 = 0") + ordem;
        // Assigned before the trial, but Filtro returns it only after this method has run to its
        // end.
        ResultCommand = base + (C.isEmpty() ? QString() : " where " + C) + ordem;

        Query1.Close();
        Query1.SQL.SetText(teste);
        // Comes after SetText and before Open: the values go to the parameters of the new text,
        // and the trial runs with them.
        RestauraParametros(Query1, ParametersValues);
        Query1.Open();
        Query1.Close();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(QStringLiteral("Erro no filtro!\nVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\n") +
                           QString::fromUtf8(e.what()),
                       ui::MsgDlgType::Error, ui::mbOK);
        // Leaves before SetModalResult, so an open dialog stays up and the criterion can be
        // corrected.
        throw data::Abort();
    }
    SetModalResult(ui::mrOk);
}

void TF_FiltroGlobal::B_CancelaClick(QObject*) { SetModalResult(ui::mrCancel); }

QString TF_FiltroGlobal::campoSelecionado() const
{
    QListWidgetItem* item = ListFieldWhere->currentItem();
    // The current item can be unselected, so both are tested; no selection gives an empty name.
    return item && item->isSelected() ? item->text() : QString();
}

void TF_FiltroGlobal::acrescenta(const QString& texto)
{
    if (!texto.isEmpty())
        MemoWhere->SetText(MemoWhere->Text() + texto);
}

QString TF_FiltroGlobal::FormataValor(const QString& valor)
{
    // The literal's form follows the type of the selected field; without a query or a matching
    // field the value is treated as text.
    const data::Field* campo = MTable ? MTable->FindField(campoSelecionado()) : nullptr;
    const data::FieldType tipo = campo ? campo->DataType() : data::FieldType::String;
    switch (tipo) {
        case data::FieldType::String:
        case data::FieldType::Memo:
            return textLiteral(valor);
        case data::FieldType::Date:
        case data::FieldType::DateTime: {
            QDate d = QDate::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy"));
            // The first pattern wants a two-digit day and month; this one also takes 5/3/2024,
            // which goes into the statement as 05/03/2024.
            if (!d.isValid())
                d = QDate::fromString(valor.trimmed(), QStringLiteral("d/M/yyyy"));
            if (!d.isValid()) {
                ui::MessageDlg(QStringLiteral("Data Inválida!\nEstilo válido : DD/MM/AAAA"), ui::MsgDlgType::Error, ui::mbOK);
                throw data::Abort();
            }
            return "TO_DATE('" + d.toString(QStringLiteral("dd/MM/yyyy")) + "', 'DD-MM-YYYY')";
        }
        default:
            // A number goes as typed; anything else cannot leave its literal.
            return isNumberLiteral(valor.trimmed()) ? valor.trimmed() : textLiteral(valor);
    }
}

QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador)
{
    const QString valor = ui::InputBox(titulo, QString(), QString());
    const QString campo = campoSelecionado();
    if (campo.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Selecione um campo disponível!"), ui::MsgDlgType::Error, ui::mbOK);
        return {};
    }
    if (valor.isEmpty())
        return {};
    // The leading blank separates the piece from what the memo already holds. For a text field
    // NOME, the operator = and the value Ana, the result is "NOME" = 'Ana'.
    return ' ' + NomeColunaSQL(campo) + ' ' + operador.trimmed() + ' ' + FormataValor(valor);
}

QString TF_FiltroGlobal::ExpressaoLike(int opcao)
{
    const QString campo = campoSelecionado();
    if (campo.isEmpty())
        throw std::runtime_error("Nenhum campo foi selecionado !");
    const QString titulo = opcao == 1 ? QStringLiteral("Iniciado por")
                           : opcao == 2 ? QStringLiteral("Contendo")
                                        : QStringLiteral("Finalizado por");
    const QString valor = ui::InputBox(titulo, QString(), QString()).trimmed();
    if (valor.isEmpty())
        return {};
    // Option 1 matches the start, 2 any position and 3 the end: for ana the patterns are ana%,
    // %ana% and %ana. The pattern becomes a text literal whatever the field's type.
    const QString padrao = opcao == 1 ? valor + '%' : opcao == 2 ? '%' + valor + '%' : '%' + valor;
    return ' ' + NomeColunaSQL(campo) + " like " + textLiteral(padrao);
}

void TF_FiltroGlobal::SpeedButton12Click(QObject*)
{
    const QString campo = campoSelecionado();
    if (campo.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Selecione um campo disponível!"), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    const QString inicial = ui::InputBox(QStringLiteral("Valor Inicial"), QString(), QString());
    if (inicial.isEmpty())
        return;
    // Formatted before the second question, so a bad first date stops here and the user is not
    // asked for the end value.
    const QString de = FormataValor(inicial);
    const QString final_ = ui::InputBox(QStringLiteral("Valor Final"), QString(), QString());
    if (final_.isEmpty())
        return;
    const QString ate = FormataValor(final_);
    // Written only once both values are known, so a cancelled second question leaves the memo as
    // it was. BETWEEN includes both ends.
    acrescenta(' ' + NomeColunaSQL(campo) + " BETWEEN " + de + " AND " + ate);
}

void TF_FiltroGlobal::SpeedButton1Click(QObject*) { MemoWhere->SetText(QString()); }

void TF_FiltroGlobal::SpeedButton2Click(QObject*) { MemoWhere->SetText(StrWhere); }

void TF_FiltroGlobal::B_adicionaClick(QObject*)
{
    QListWidgetItem* item = ListFieldOrder->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString campo = item->text();
    // takeItem hands the item over to the caller, who has to delete it; its text was copied
    // before.
    delete ListFieldOrder->takeItem(ListFieldOrder->row(item));
    ListFieldOrderSelect->addItem(ckDesc->Checked() ? campo + kDesc : campo);
}

void TF_FiltroGlobal::B_RemoveClick(QObject*)
{
    QListWidgetItem* item = ListFieldOrderSelect->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString campo = withoutDesc(item->text());
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item));
    // Compared without regard to case, so that the field is not offered twice. The list sorts
    // itself, so the field returns to its alphabetical place.
    if (indexOfText(ListFieldOrder, campo) < 0)
        ListFieldOrder->addItem(campo);
}

}  // namespace framework
