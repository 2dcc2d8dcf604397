// A form of the platform's controls bound to a query on an in-memory database, driven as a
// user would: it scrolls, types, presses Enter and a shortcut, clicks a title, answers a
// confirmation, changes the language, and leaves a picture of itself under the build dir.

#include "UiTest.h"
#include "support/ui_grab.h"

#include "platform/data/Database.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Query.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/Languages.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NumEdit.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform::ui;
namespace data = platform::data;

namespace {

// The screen as a screen of the module would be written over this layer.
class TF_Galeria : public Form {
public:
    // Builds the whole screen but reads no data: the queries only get their SQL here and are
    // opened in FormShow. The members made with Own are initialised before this body runs, so
    // their addresses can already be handed to the controls.
    TF_Galeria() : Form(nullptr, "F_Galeria")
    {
        SetCaption("Galeria de controles");
        // Lets the form see a key before the focused control does. FormKeyPress depends on it to
        // turn Enter into a move while an edit has the focus.
        KeyPreview = true;
        resize(860, 560);

        // DBGrid1TitleClick cuts this text at " ORDER BY", in upper case and with one space in
        // front, so a change in how the clause is written has to be matched there.
        Q_Produto.SQL.SetText("SELECT ID, NOME, VALOR, ATIVO, TIPO, OBS, EMPRESA FROM NORVA_MAT.PRODUTO ORDER BY ID");
        // Changes stay in the query's cache instead of going to the database, which is why the
        // fresh read after a title click brings a deleted row back.
        Q_Produto.CachedUpdates = true;
        Q_Produto.SetFieldSetup("VALOR", [](data::Field& f) { f.DisplayFormat = ",0.00"; });
        Q_Empresa.SQL.SetText("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA ORDER BY RAZAO_SOCIAL");

        auto* toolPanel = new Panel(this, "Panel_ToolBar");
        toolPanel->SetBevelOuter(BevelKind::None);
        setColor(toolPanel, clWhite);
        setAlign(toolPanel, Align::Top, 46);
        auto* bevel = new Bevel(toolPanel, "Bevel_Panel");
        bevel->SetShape(BevelShape::BottomLine);
        setAlign(bevel, Align::Bottom, 2);
        ToolBar1 = new ToolBar(toolPanel, "ToolBar1");
        setAlign(ToolBar1, Align::Client);
        B_Novo = ToolBar1->AddButton("B_Novo", "&Novo", "Cria um novo registro", method(this, &TF_Galeria::B_NovoClick));
        B_Exclui = ToolBar1->AddButton("B_Exclui", "&Exclui", "Exclui o registro corrente",
                                       method(this, &TF_Galeria::B_ExcluiClick));
        ToolBar1->AddDivider("ToolButton5");
        B_Sair = ToolBar1->AddButton("B_Sair", "&Sair", "Fechar a tela", [this](QObject*) { Close(); });

        PopupMenu1 = new PopupMenu(this, "PopupMenu1");
        // The menu items press the toolbar buttons instead of calling the handlers, so button,
        // menu and shortcut share one path. The lambdas look the button pointers up when they run.
        PopupMenu1->Add("Novo1", "&Novo", "Ins", [this](QObject*) { B_Novo->Click(); });
        PopupMenu1->Add("Exclui1", "&Exclui", "Ctrl+Del", [this](QObject*) { B_Exclui->Click(); });
        PopupMenu1->AddSeparator("N1");
        PopupMenu1->Add("Sair1", "&Sair", "Esc", [this](QObject*) { B_Sair->Click(); });
        SetPopupMenu(PopupMenu1);

        auto* top = new Panel(this, "Panel1");
        setAlign(top, Align::Top, 70);
        auto* form1 = new QFormLayout(top);
        Combo_Empresa = new DBLookupComboBox(top, "Combo_Empresa");
        // The combo has a list source of its own, apart from the product query: the key field is
        // what SetKeyValue is matched against, and the list field is what the user reads.
        Combo_Empresa->SetListSource(&DS_Empresa);
        Combo_Empresa->SetKeyField("CODIGO_EMPRESA");
        Combo_Empresa->SetListField("RAZAO_SOCIAL");
        auto* lblEmpresa = new Label(top, "Label1", "E&mpresa");
        lblEmpresa->SetFocusControl(Combo_Empresa);
        form1->addRow(lblEmpresa, Combo_Empresa);
        auto* checks = new QHBoxLayout;
        DataInicial = new DateEdit(top, "DataInicial");
        DataInicial->SetDate(QDate(2026, 1, 1));
        CkbCanceladas = new CheckBox(top, "CkbCanceladas", "Canceladas");
        CkbDenegadas = new CheckBox(top, "CkbDenegadas", "Denegadas");
        setFontColor(CkbCanceladas, *colorFromString("clRed"));
        setFontColor(CkbDenegadas, *colorFromString("clNavy"));
        NumEdit1 = new TNumEdit(top, "NumEdit1");
        // The value has two faces, with thousands separators when painted unfocused and without
        // them in the text being edited; seven integer digits make the two differ.
        NumEdit1->SetValue(1234567.5);
        checks->addWidget(DataInicial);
        checks->addWidget(NumEdit1);
        checks->addWidget(CkbCanceladas);
        checks->addWidget(CkbDenegadas);
        form1->addRow(new Label(top, "Label2", "Período"), checks);

        Log = new ProgressLog(this, "RichEdit1");
        setAlign(Log, Align::Bottom, 70);

        Pages = new PageControl(this, "PageControl1");
        setAlign(Pages, Align::Client);
        auto* lista = new TabSheet(Pages, "TabLista", "&Lista");
        DBGrid1 = new DBGrid(lista, "DBGrid1");
        setAlign(DBGrid1, Align::Client);
        // The grid, the detail controls and the banded view all hang on DS_Produto, so they share
        // one current row and a move in one shows in the others.
        DBGrid1->SetDataSource(&DS_Produto);
        DBGrid1->AddColumn("ID", "Código", 60);
        DBGrid1->AddColumn("NOME", "Nome", 220);
        DBGrid1->AddColumn("VALOR", "Valor", 100);
        // The colour number holds blue in its high byte and red in its low one: $AEFFFF is red FF,
        // green FF, blue AE, a pale yellow.
        DBGrid1->AddColumn("ATIVO", "Ativo", 50).Background = *colorFromString("$AEFFFF");
        DBGrid1->OnTitleClick = [this](GridColumn& c) { DBGrid1TitleClick(c); };
        // The hook asks for ATIVO of the row being painted, not of the current row. Bisteca, with
        // "N", comes out grey unless it is selected, when the selection's own font colour stays.
        DBGrid1->OnDrawColumnCell = [](CellPaint& c) {
            if (c.Value("ATIVO").toString() == "N" && !c.Selected)
                c.FontColor = clGrayText;
        };

        auto* detalhe = new TabSheet(Pages, "TabDetalhe", "&Detalhe");
        auto* form2 = new QFormLayout(detalhe);
        DBEdit1 = new DBEdit(detalhe, "DBEdit1");
        DBEdit2 = new DBEdit(detalhe, "DBEdit2");
        DBMemo1 = new DBMemo(detalhe, "DBMemo1");
        DBCheckBox1 = new DBCheckBox(detalhe, "DBCheckBox1", "Ativo");
        DBRadioGroup1 = new DBRadioGroup(detalhe, "DBRadioGroup1", "Tipo");
        DBText1 = new DBText(detalhe, "DBText1");
        // The list's type is spelled out because the pointers are of different classes and none
        // could be deduced; through the common base one loop gives them all the same source.
        for (DataControl* c : std::initializer_list<DataControl*>{DBEdit1, DBEdit2, DBMemo1, DBCheckBox1, DBRadioGroup1, DBText1})
            c->SetDataSource(&DS_Produto);
        DBEdit1->SetDataField("NOME");
        DBEdit2->SetDataField("VALOR");
        setColor(DBEdit2, *colorFromString("$AEFFFF"));
        DBMemo1->SetDataField("OBS");
        DBMemo1->setMaximumHeight(50);
        DBCheckBox1->SetDataField("ATIVO");
        // The field stores letters, not a boolean, so the box needs both: "S" shows ticked, "N"
        // shows empty, and the same letters are what it has to write.
        DBCheckBox1->ValueChecked = "S";
        DBCheckBox1->ValueUnchecked = "N";
        DBRadioGroup1->SetDataField("TIPO");
        DBRadioGroup1->SetItems({"Revenda", "Consumo"});
        // Values pair with the items by position: "R" is Revenda at index 0 and "C" is Consumo at
        // index 1. The two lists must keep the same order and length.
        DBRadioGroup1->Values = {"R", "C"};
        DBRadioGroup1->SetColumns(2);
        DBText1->SetDataField("VALOR");
        form2->addRow("Nome", DBEdit1);
        form2->addRow("Valor", DBEdit2);
        form2->addRow("Observação", DBMemo1);
        form2->addRow("", DBCheckBox1);
        form2->addRow("", DBRadioGroup1);
        form2->addRow("Total", DBText1);

        auto* resumo = new TabSheet(Pages, "TabResumo", "&Resumo");
        cxGridBandTV = new GridBandedTableView(resumo, "cxGridBandTV");
        setAlign(cxGridBandTV, Align::Client);
        cxGridBandTV->SetDataSource(&DS_Produto);
        // CreateBand returns the number that a column's Band takes, so the bands have to exist
        // before the columns are assigned to them.
        const int produto = cxGridBandTV->CreateBand("Produto");
        const int valores = cxGridBandTV->CreateBand("Valores");
        cxGridBandTV->CreateColumn("cxNome", "NOME", "Nome", 220).Band = produto;
        cxGridBandTV->CreateColumn("cxValor", "VALOR", "Valor", 100).Band = valores;
        // Band is set on each column after CreateColumn has returned it, so the view is told once
        // both columns are complete.
        cxGridBandTV->ColumnsChanged();
        cxGridBandTV->SetShowFooter(true);
        // Summaries are set by column name but read back by position: cxNome is 0 and cxValor is 1
        // in SummaryValue.
        cxGridBandTV->SetSummary("cxNome", SummaryKind::Count);
        cxGridBandTV->SetSummary("cxValor", SummaryKind::Sum, ",0.00");

        auto* lang = new LangComponent(this, "siLang_F_Galeria");
        // Each entry names a component, one of its properties and its texts in Portuguese, Spanish
        // and English, in that order. The name must equal the one the component was created with;
        // F_Galeria is the form itself.
        lang->Add("B_Novo", "Caption", "&Novo", "&Nuevo", "&New");
        lang->Add("B_Sair", "Caption", "&Sair", "&Salir", "E&xit");
        lang->Add("B_Sair", "Hint", "Fechar a tela", "Cerra la pantalla", "Close the screen");
        lang->Add("F_Galeria", "Caption", "Galeria de controles", "Galería de controles", "Control gallery");

        // The key comes by reference, so FormKeyPress can clear it and stop it from reaching the
        // focused control.
        OnKeyPress = [this](QObject*, QChar& key) { FormKeyPress(key); };
        OnShow = [this](QObject*) { FormShow(); };
    }

    void FormShow()
    {
        // The company list is open before the key is set below, so that the key 2 has a row to be
        // found in. Choosing it also moves Q_Empresa to that company.
        Q_Empresa.Open();
        Q_Produto.Open();
        Combo_Empresa->SetKeyValue(data::Value(2.0));
        Log->AddLine("Lista aberta", clGreen);
    }

    // Enter moves on, except in a grid (next column) and a memo (a new line).
    void FormKeyPress(QChar& key)
    {
        // Enter arrives as a carriage return; any other character goes on untouched.
        if (key != QLatin1Char('\r'))
            return;
        QWidget* active = ActiveControl();
        if (auto* grid = qobject_cast<DBGrid*>(active)) {
            grid->SelectNextColumn();
            // A null character marks the key as used. In a memo neither branch runs, so the
            // carriage return is left for the memo to turn into a line.
            key = QChar();
        } else if (!qobject_cast<DBMemo*>(active)) {
            key = QChar();
            SelectNext();
        }
    }

    void B_NovoClick() { Q_Produto.Append(); }

    void B_ExcluiClick()
    {
        // Only an explicit yes deletes; a no or any other result leaves the row and the log as
        // they were.
        if (MessageDlg("Deseja excluir registro?", MsgDlgType::Confirmation, mbYesNo) != mrYes)
            return;
        Q_Produto.Delete();
        Log->AddLine("Registro excluído", clMaroon, true);
    }

    void DBGrid1TitleClick(GridColumn& column)
    {
        // The wait cursor lasts as long as this local object, so the default one is back on
        // return, and also when Open throws.
        WaitCursor cursor;
        QString sql = Q_Produto.SQL.Text();
        // Replaces the old order instead of adding a second one: "... PRODUTO ORDER BY ID" becomes
        // "... PRODUTO ORDER BY "NOME" DESC". Without a clause indexOf gives -1, and left(-1)
        // keeps the whole text. The order is always descending, so a second click on the same
        // title changes nothing.
        sql = sql.left(sql.indexOf(" ORDER BY")) + " ORDER BY \"" + column.FieldName + "\" DESC";
        Q_Produto.SQL.SetText(sql);
        Q_Produto.Open();
    }

    // Members are initialised in the order they are declared, so each query must stand before the
    // data source that takes its address.
    data::Query& Q_Produto = Own<data::Query>("Q_Produto");
    data::DataSource& DS_Produto = Own<data::DataSource>("DS_Produto", &Q_Produto);
    data::Query& Q_Empresa = Own<data::Query>("Q_Empresa");
    data::DataSource& DS_Empresa = Own<data::DataSource>("DSEmpresa", &Q_Empresa);

    // These pointers have no value until the constructor assigns them; nothing may read them
    // earlier.
    ToolBar* ToolBar1;
    SpeedButton *B_Novo, *B_Exclui, *B_Sair;
    PopupMenu* PopupMenu1;
    DBLookupComboBox* Combo_Empresa;
    DateEdit* DataInicial;
    TNumEdit* NumEdit1;
    CheckBox *CkbCanceladas, *CkbDenegadas;
    ProgressLog* Log;
    PageControl* Pages;
    DBGrid* DBGrid1;
    DBEdit *DBEdit1, *DBEdit2;
    DBMemo* DBMemo1;
    DBCheckBox* DBCheckBox1;
    DBRadioGroup* DBRadioGroup1;
    DBText* DBText1;
    GridBandedTableView* cxGridBandTV;
};

// Supplies the database, the scripted answers and the error list that the form runs against. The
// declaration order matters: scope is built from dialogs, and db uses the handle held by conn, so
// each must come after what it needs and is destroyed before it.
class Gallery : public ::testing::Test {
protected:
    Gallery() : conn(data::sqlite::open(":memory:")), scope(dialogs)
    {
        // Only the raw pointer is passed; conn keeps ownership and outlives db.
        db.AdoptHandle(conn.get());
        // The statements run in order, each table before its rows. Bisteca is the one inactive
        // product and sits second, so a single Next reaches a row whose check box and radio group
        // both differ from the first.
        for (const char* sql : {
                 "CREATE TABLE NORVA_FIS.EMPRESA (CODIGO_EMPRESA NUMBER(5) PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60))",
                 "INSERT INTO NORVA_FIS.EMPRESA VALUES (1, '(01) Frigorífico Norte')",
                 "INSERT INTO NORVA_FIS.EMPRESA VALUES (2, '(02) Frigorífico Sul')",
                 "CREATE TABLE NORVA_MAT.PRODUTO (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), VALOR REAL, "
                 "ATIVO VARCHAR2(1), TIPO VARCHAR2(1), OBS VARCHAR2(200), EMPRESA NUMBER(5))",
                 "INSERT INTO NORVA_MAT.PRODUTO VALUES (1, 'Alcatra', 1234.5, 'S', 'R', 'Peça inteira', 1)",
                 "INSERT INTO NORVA_MAT.PRODUTO VALUES (2, 'Bisteca', 20, 'N', 'C', NULL, 2)",
                 "INSERT INTO NORVA_MAT.PRODUTO VALUES (3, 'Costela', 35.25, 'S', 'R', NULL, 2)",
                 "INSERT INTO NORVA_MAT.PRODUTO VALUES (4, 'Picanha', 89.9, 'S', 'C', 'Maturada', 1)"})
            db.Execute(sql);
        // Exceptions that reach the application are collected here, so that the test can demand at
        // its end that there were none.
        application().OnException = [this](const std::exception& e) { errors << e.what(); };
    }
    ~Gallery() override
    {
        // The application object outlives the fixture. The handler holds this fixture's address
        // and the language is shared, so both are put back for the next test.
        application().OnException = nullptr;
        application().Languages().SetActiveLanguage(LangPortuguese);
    }

    std::unique_ptr<data::Connection> conn;
    data::Database db{"Data_Base"};
    ScriptedDialogs dialogs;
    DialogsScope scope;
    QStringList errors;
};

TEST_F(Gallery, AFormOfTheControlsWorksAsAUserDrivesIt)
{
    auto* f = CreateForm<TF_Galeria>();
    // Showing the form fires OnShow, which opens the queries; the key presses further down need it
    // to be the active window.
    ASSERT_TRUE(uitest::showActive(*f));
    data::Query& q = f->Q_Produto;

    // Opened on show; the lookup combo chose its company.
    EXPECT_EQ(f->DBGrid1->model()->rowCount(), 4);
    EXPECT_EQ(f->Combo_Empresa->currentText(), "(02) Frigorífico Sul");
    EXPECT_EQ(f->Q_Empresa.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);
    EXPECT_EQ(f->DBText1->text(), q.FieldByName("VALOR").DisplayText());

    // The numeric edit paints its value with the thousands separators while unfocused.
    EXPECT_EQ(f->NumEdit1->DisplayText(), "1.234.567,50");
    EXPECT_EQ(f->NumEdit1->text(), "1234567,50");

    // Scroll: every control follows.
    q.Next();
    EXPECT_EQ(f->DBEdit1->text(), "Bisteca");
    EXPECT_FALSE(f->DBCheckBox1->isChecked());
    // Bisteca has TIPO "C", the second of the group's values, hence index 1.
    EXPECT_EQ(f->DBRadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 1);

    // Type in an edit on a hidden tab: its tab comes up; Enter writes and moves on.
    f->SetActiveControl(f->DBEdit1);
    EXPECT_EQ(f->Pages->ActivePage()->objectName(), "TabDetalhe");
    // Puts the caret at the end without selecting, so the typed text is added to "Bisteca" instead
    // of replacing it.
    f->DBEdit1->end(false);
    QTest::keyClicks(f->DBEdit1, " suina");
    QTest::keyClick(f->DBEdit1, Qt::Key_Return);
    EXPECT_EQ(f->ActiveControl(), f->DBEdit2);
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Bisteca suina");
    // The write has put the row in edit but not posted it; that takes the explicit Post that
    // follows.
    EXPECT_EQ(q.State(), data::DataSetState::Edit);
    q.Post();
    EXPECT_EQ(f->DBGrid1->model()->data(f->DBGrid1->model()->index(1, 1)).toString(), "Bisteca suina");
    testsupport::grabToPng(*f, testsupport::grabPath("gallery-detail"));
    EXPECT_EQ(describe(layoutFaults(*f)), "");

    // A shortcut with a scripted confirmation deletes the row.
    dialogs.Answer(mrYes);
    // The answer is queued beforehand because MessageDlg asks for it while this key press is still
    // being handled. The row deleted is the current one, Bisteca.
    QTest::keyClick(f->ActiveControl(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dialogs.Texts().value(0), "Deseja excluir registro?");
    EXPECT_EQ(q.FetchedCount(), 3);
    EXPECT_EQ(f->Log->Lines().value(1), "Registro excluído");
    // The banded view's footer totals what is left.
    EXPECT_EQ(f->cxGridBandTV->SummaryValue(0).toDouble(), 3);
    // Only the 20 of Bisteca has left the sum, which makes it 1359.65.
    EXPECT_DOUBLE_EQ(f->cxGridBandTV->SummaryValue(1).toDouble(), 1234.5 + 35.25 + 89.9);
    f->Pages->SetActivePage(f->Pages->Pages(2));
    testsupport::grabToPng(*f, testsupport::grabPath("gallery-summary"));
    EXPECT_EQ(describe(layoutFaults(*f)), "");

    // A title click sorts the list (reading it again, so the uncommitted deletion is gone).
    f->Pages->SetActivePage(f->Pages->Pages(0));
    // The list's tab has just come to the front; pending layout is let through before the header
    // is asked for positions.
    application().ProcessMessages();
    QHeaderView* h = f->DBGrid1->horizontalHeader();
    // Section 1 is NOME; the point lies just inside its left edge, half way down.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    // By name descending the order is Picanha, Costela, Bisteca, Alcatra, so the first row changes
    // from Alcatra to Picanha.
    EXPECT_EQ(q.FieldByName("NOME").AsString(), "Picanha");
    EXPECT_EQ(f->DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(currentCursor(), Cursor::Default);
    EXPECT_EQ(describe(layoutFaults(*f)), "");


    // Another language re-captions the open form.
    application().Languages().SetActiveLanguage(LangEnglish);
    EXPECT_EQ(f->B_Novo->text(), "&New");
    EXPECT_EQ(f->B_Sair->toolTip(), "Close the screen");
    EXPECT_EQ(f->Caption(), "Control gallery");

    const QString png = testsupport::grabPath("gallery");
    const QImage img = testsupport::grabToPng(*f, png);
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_EQ(img.size(), f->size());
    EXPECT_EQ(describe(layoutFaults(*f)), "");   // in English too
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(dialogs.Unanswered(), 0);

    // Esc closes through the menu.
    QTest::keyClick(f->ActiveControl() ? f->ActiveControl() : f, Qt::Key_Escape);
    EXPECT_FALSE(f->Visible());
    // Closing has only hidden the form, so the pointer is still good for the check above and the
    // form has to be freed here.
    f->Free();
}

}  // namespace
