#include "platform/ui/Languages.h"

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"

namespace platform::ui {

LangDispatcher::LangDispatcher()
    : LangNames{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

int LangDispatcher::LanguageByName(const QString& name) const
{
    for (int i = 0; i < LangNames.size(); ++i)
        if (LangNames[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

void LangDispatcher::SetActiveLanguage(int language)
{
    if (language < 1 || language > 3)
        return;
    active_ = language;
    // Copy: a form's re-captioning must not disturb the walk.
    const std::vector<Form*> forms = application().Forms();
    for (Form* f : forms)
        for (LangComponent* l : f->ComponentsOf<LangComponent>())
            l->Apply(language);
}

LangComponent::LangComponent(Form* form, const QString& name) : QObject(form), form_(form)
{
    setObjectName(name);
}

void LangComponent::Add(const QString& component, const QString& property, const QString& portuguese,
                        const QString& spanish, const QString& english)
{
    for (Entry& e : entries_)
        if (e.component.compare(component, Qt::CaseInsensitive) == 0
            && e.property.compare(property, Qt::CaseInsensitive) == 0) {
            e.texts = {portuguese, spanish, english};
            applied_ = 0;
            return;
        }
    entries_.push_back({component, property, {portuguese, spanish, english}});
    applied_ = 0;
}

QString LangComponent::Text(const QString& component, const QString& property, int language) const
{
    if (language < 1 || language > 3)
        return {};
    for (const Entry& e : entries_)
        if (e.component.compare(component, Qt::CaseInsensitive) == 0
            && e.property.compare(property, Qt::CaseInsensitive) == 0)
            return e.texts[std::size_t(language - 1)];
    return {};
}

void LangComponent::Apply()
{
    const int active = application().Languages().ActiveLanguage();
    if (applied_ != active)
        Apply(active);
}

void LangComponent::Apply(int language)
{
    if (language < 1 || language > 3 || !form_)
        return;
    for (const Entry& e : entries_) {
        QObject* target = e.component.compare(form_->objectName(), Qt::CaseInsensitive) == 0
            ? form_ : form_->FindComponent(e.component);
        if (target)
            setTextProperty(target, e.property, e.texts[std::size_t(language - 1)]);
    }
    applied_ = language;
}

}  // namespace platform::ui
