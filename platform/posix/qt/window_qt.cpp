// The dialog seam over Qt 6 Widgets: a modal QDialog built from the template, real push
// buttons, a host widget for a component's widget and real timers.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QString>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <map>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/control_hosting.h"
#include "platform/posix/isolation_seam.h"
#include "platform/posix/qt/control_widget.h"
#include "platform/window.h"

namespace torvel {
namespace {

// The identifier that the close box and the Escape key stand for.
constexpr int kCancelCommand = 2;

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* ToWidget(WindowHandle handle) {
    return reinterpret_cast<QWidget*>(handle);
}
WindowHandle ToHandle(QWidget* widget) {
    return reinterpret_cast<WindowHandle>(widget);
}

// The dialog template's button texts, which the template keeps in English, with what the
// buttons do for screen readers.
struct ButtonText {
    const char* text;
    const char* description;
};
constexpr ButtonText kButtonTexts[] = {
    {QT_TRANSLATE_NOOP("QtDialog", "OK"),
     QT_TRANSLATE_NOOP("QtDialog", "Closes the dialog and keeps what it made")},
    {QT_TRANSLATE_NOOP("QtDialog", "Cancel"),
     QT_TRANSLATE_NOOP("QtDialog", "Closes the dialog and discards what it made")},
};

// Loads Qt's own texts and the dialog's in the language of the default locale, which the
// application's components may set, when it is not the one loaded already.
void FollowLanguage() {
    static QTranslator* qt_texts = nullptr;
    static QTranslator* dialog_texts = nullptr;
    static QString loaded;
    const QString language = QLocale::languageToCode(QLocale().language());
    if (language == loaded)
        return;
    loaded = language;
    const auto load = [](QTranslator*& translator, const QString& file, const QString& folder) {
        if (translator)
            QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator)) {
            delete translator;
            translator = nullptr;
        }
    };
    load(qt_texts, QStringLiteral("qtbase_") + language,
         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    load(dialog_texts, QStringLiteral("window_qt_") + language,
         QStringLiteral(":/torvel/window_qt/i18n"));
}

// Qt's messages go to standard error, never to standard output, which carries replies.
void ToStandardError(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
}

// The one application object, made on first use and kept for the rest of the process; none
// when another kind of application object exists. A window system that does not start ends the
// process: dialogs run isolated, where that ends only the dialog.
QApplication* Application() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return qobject_cast<QApplication*>(existing);
    }
    qInstallMessageHandler(ToStandardError);
    static int argc = 1;
    static char name[] = "torvelhost";
    static char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv);
    FollowLanguage();
    return application;
}

// Dialog units into pixels by the dialog font's base units, rounded as the platform does.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int alphabet = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        base_x_ = (alphabet / 26 + 1) / 2;
        base_y_ = metrics.height();
    }
    int X(int units) const { return (units * base_x_ + 2) / 4; }
    int Y(int units) const { return (units * base_y_ + 4) / 8; }

  private:
    int base_x_;
    int base_y_;
};

// Holds a reference on the control it shows until it goes, as the platform's control host.
class HostWidget final : public QWidget {
  public:
    explicit HostWidget(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    HRESULT Attach(IUnknown* control) {
        ComPtr<IControlWidget> provider;
        HRESULT hr =
            control ? control->QueryInterface(IID_IControlWidget, provider.PutVoid()) : E_POINTER;
        if (FAILED(hr))
            return hr;
        QWidget* widget = nullptr;
        hr = provider->CreateWidget(this, &widget);
        if (FAILED(hr) || !widget)
            return FAILED(hr) ? hr : E_POINTER;
        layout()->addWidget(widget);
        setFocusProxy(widget);
        control->AddRef();
        control_ = ComPtr<IUnknown>::Adopt(control);
        return S_OK;
    }

  private:
    ComPtr<IUnknown> control_;
};

class QtDialog final : public QDialog, public DialogWindow {
  public:
    QtDialog(const DialogTemplate& dialog, DialogHandler& handler, QWidget* owner)
        : QDialog(owner), handler_(handler) {
        Qt::WindowFlags flags =
            Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (dialog.overlapped_frame)
            flags |= Qt::WindowMinMaxButtonsHint;
        setWindowFlags(flags);
        setWindowTitle(ToQString(dialog.caption));
        QFont font(ToQString(dialog.font_face), dialog.font_points);
        setFont(font);
        const DialogUnits units(font);
        for (const DialogButtonTemplate& item : dialog.buttons) {
            auto* button = new QPushButton(ToQString(item.text), this);
            // Only the template's default button answers Enter, wherever the focus is.
            button->setAutoDefault(false);
            button->setDefault(item.is_default);
            button->setGeometry(units.X(item.x), units.Y(item.y), units.X(item.width),
                                units.Y(item.height));
            const int id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
            items_[id] = button;
            buttons_.push_back(button);
            texts_[button] = ToQString(item.text).toUtf8();
        }
        Retranslate();
        move(units.X(dialog.x), units.Y(dialog.y));
        resize(units.X(dialog.width), units.Y(dialog.height));
    }

    // Runs the dialog unless it ended while being initialised, then lets the handler clean up.
    int Run() {
        const bool focus = handler_.OnInitDialog(*this);
        if (!ended_) {
            if (focus && host_ && host_->focusProxy())
                host_->setFocus(Qt::OtherFocusReason);
            exec();
        }
        for (auto& [id, timer] : timers_)
            timer->stop();
        handler_.OnDestroy(*this);
        return result_;
    }

    WindowRect ClientRect() override {
        const QRect rect = this->rect();
        return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    }

    WindowHandle Item(int id) override {
        const auto it = items_.find(id);
        return it == items_.end() ? nullptr : ToHandle(it->second);
    }

    WindowHandle CreateHostWindow(const WindowRect& rect) override {
        if (!ControlHostingInitialized())
            return nullptr;
        host_ = new HostWidget(this);
        host_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        host_->show();
        // The control comes first in the tab order, then the buttons in template order.
        QWidget* previous = host_;
        for (QPushButton* button : buttons_) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
        return ToHandle(host_);
    }

    HRESULT AttachControl(WindowHandle host, IUnknown* control) override {
        if (!host || ToWidget(host) != host_)
            return E_INVALIDARG;
        return host_->Attach(control);
    }

    void Move(WindowHandle window, const WindowRect& rect, bool repaint) override {
        QWidget* widget = ToWidget(window);
        widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        if (repaint)
            widget->update();
    }

    void Enable(WindowHandle window, bool enable) override { ToWidget(window)->setEnabled(enable); }

    void Invalidate(WindowHandle window, bool) override { ToWidget(window)->update(); }

    void SetTimer(unsigned id, unsigned interval_ms) override {
        QTimer*& timer = timers_[id];
        if (!timer) {
            timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this, id] {
                if (!ended_)
                    handler_.OnTimer(*this, id);
            });
        }
        timer->start(static_cast<int>(interval_ms));
    }

    void EndDialog(int result) override {
        if (ended_)
            return;
        ended_ = true;
        result_ = result;
        done(result);
    }

    void BringToFront() override {
        if (isVisible()) {
            raise();
            activateWindow();
        } else {
            front_on_show_ = true;
        }
    }

    // A modal dialog hidden leaves its event loop: the handler ends the dialog before control
    // returns to it.
    void Hide() override { hide(); }

    bool DestroyChild(WindowHandle window) override {
        QWidget* widget = ToWidget(window);
        if (!widget || widget->parentWidget() != this)
            return false;
        if (widget == host_)
            host_ = nullptr;
        delete widget;
        return true;
    }

  protected:
    // A component that chose another language installs its texts; the buttons follow.
    bool event(QEvent* event) override {
        if (event->type() != kControlChangedEvent)
            return QDialog::event(event);
        for (const auto& [id, timer] : timers_) {
            if (!ended_ && timer->isActive())
                handler_.OnTimer(*this, id);
        }
        return true;
    }

    void changeEvent(QEvent* event) override {
        QDialog::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) {
            FollowLanguage();
            Retranslate();
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        handler_.OnSize(*this);
    }

    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        posix::ReportWindowShown();
        if (front_on_show_) {
            front_on_show_ = false;
            raise();
            activateWindow();
        }
    }

    // The close box and the Escape key.
    void reject() override { Command(kCancelCommand); }

  private:
    void Retranslate() {
        for (const auto& [button, text] : texts_) {
            button->setText(QCoreApplication::translate("QtDialog", text.constData()));
            for (const ButtonText& known : kButtonTexts) {
                if (text == known.text)
                    button->setAccessibleDescription(
                        QCoreApplication::translate("QtDialog", known.description));
            }
        }
    }

    // Once ended, the dialog takes no more commands or ticks.
    void Command(int id) {
        if (!ended_)
            handler_.OnCommand(*this, id);
    }

    DialogHandler& handler_;
    std::map<int, QPushButton*> items_;
    std::vector<QPushButton*> buttons_;
    std::map<QPushButton*, QByteArray> texts_;  // the template's texts
    std::map<unsigned, QTimer*> timers_;
    HostWidget* host_ = nullptr;
    bool ended_ = false;
    bool front_on_show_ = false;
    int result_ = kDialogFailed;
};

}  // namespace

WindowHandle GetActiveWindow() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return ToHandle(QApplication::activeWindow());
}

int RunModalDialog(const DialogTemplate& dialog, DialogHandler& handler, WindowHandle owner) {
    if (!Application())
        return kDialogFailed;
    QtDialog window(dialog, handler, ToWidget(owner));
    return window.Run();
}

}  // namespace torvel
