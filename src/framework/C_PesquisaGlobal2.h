#pragma once
// The search dialogs that wrap a caller's SQL text and build their own WHERE and ORDER BY
// from a chosen column, an operator and a typed value. The wrapped text always holds the
// marker lines "/* Clausula WHERE */" and, after it, "/* Clausula ORDER BY */": a search
// replaces what lies between them, a title click what follows the second.
//
// The typed value never becomes SQL text: the WHERE line compares the column with a bound
// parameter. The column is one of the query's own fields, written in double quotes.
//
// TF_PesquisaPorColuna holds what the second and fifth generations share; each generation
// adds its operator order, its search button and its own opening rules.

#include "framework/C_PesquisaGlobalBase.h"

#include <QRadioButton>
#include <QVariant>

namespace framework {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaPorColuna : public TF_PesquisaBase {
    Q_OBJECT
public:
    // The comparison part of a WHERE condition for an operator ("Contendo", "Iniciado",
    // "Finalizado" give LIKE patterns, any other a plain comparison), with the value
    // trimmed and written as a text literal: LIKE '%X%' , = 'X' .
    static QString Predicado(const QString& operador, const QString& valor);

    platform::ui::ComboBox* ComboBox1;
    platform::ui::ComboBox* ComboBox2;
    platform::ui::Edit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;

    void Pesquisar1Click(QObject* Sender) override;
    void Localizar1Click(QObject* Sender) override;
    void DBGrid1TitleClick(platform::ui::GridColumn& Column) override;

    // The name of the parameter the typed value is bound to.
    static const QString ParametroPesquisa;

protected:
    TF_PesquisaPorColuna(QObject* owner, const QString& name, const QStringList& operadores,
                         const QString& localizarCaption);

    // The generation's search button.
    virtual void pesquisa(QObject* Sender) = 0;

    // Sets the wrapped SQL: the caller's text, the two markers and, when given, one more
    // line after the ORDER BY marker.
    void montaSQL(const QString& SQL, const QString& linhaOrdem);
    // Replaces the WHERE section by the condition of the search panel and opens the query.
    void aplicaPesquisa();
    // A line the generation adds after the search's WHERE line; empty by default.
    virtual QString linhaExtraPesquisa() const { return {}; }
    // Replaces what follows the ORDER BY marker by an ascending sort on the column.
    void ordena(const QString& fieldName);
    // Fills the column list with the query's fields and preselects the defaults.
    void preparaPainel(int DefaultField, int DefaultOperator);
};

class TF_PesquisaGlobal2 : public TF_PesquisaPorColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QObject* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal2"));

    // SQL: the caller's statement; ResultField, DefaultField, DefaultOperator: 1-based
    // positions; Style: with or without the search panel. Null when the user cancels.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    platform::ui::SpeedButton* B_Pesquisa;

    void B_PesquisaClick(QObject* Sender);
    void FormShow(QObject* Sender);

protected:
    void pesquisa(QObject* Sender) override { B_PesquisaClick(Sender); }
};

// The module-wide instance, created at start-up and freed at unload.
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

}  // namespace framework
