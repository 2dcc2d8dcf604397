#pragma once
// The three-language dispatcher and the per-form language components. A language component
// holds, for components of its form by name and a property (Caption, Hint...), one text per
// language; the dispatcher's active language decides which text every form shows.
//   auto* lang = new LangComponent(this, "siLang_F_DetailGrid2");
//   lang->Add("Novo1", "Caption", "&Novo", "&Nuevo", "&New");

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace platform::ui {

class Form;

enum Language : int { LangPortuguese = 1, LangSpanish = 2, LangEnglish = 3 };

class LangDispatcher {
public:
    LangDispatcher();
    int ActiveLanguage() const { return active_; }
    // Changes the language and re-captions every form that carries a language component.
    void SetActiveLanguage(int language);
    // "Portuguese", "Spanish", "English", in language order.
    QStringList LangNames;
    // 1-based number of a name (case ignored); 0 when unknown.
    int LanguageByName(const QString& name) const;

private:
    int active_ = LangPortuguese;
};

class LangComponent : public QObject {
    Q_OBJECT
public:
    LangComponent(Form* form, const QString& name);

    // Adds or replaces the texts of one property of one component (the form by its name).
    void Add(const QString& component, const QString& property, const QString& portuguese,
             const QString& spanish, const QString& english);
    // The text for a language (1 to 3); empty when there is none.
    QString Text(const QString& component, const QString& property, int language) const;

    // Applies the dispatcher's active language when it is not the one shown.
    void Apply();
    // Applies a language now.
    void Apply(int language);
    int AppliedLanguage() const { return applied_; }

private:
    struct Entry {
        QString component, property;
        std::array<QString, 3> texts;
    };
    Form* form_;
    std::vector<Entry> entries_;
    int applied_ = 0;
};

}  // namespace platform::ui
