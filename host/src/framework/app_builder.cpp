/*
 * Collects services, a command dispatcher and a set-up hook, then turns them into a running
 * desktop application with one web page in its main window. AppBuilder::run() prepares Qt, makes
 * sure no other instance is running, and hands everything collected to AppImpl. AppImpl::build()
 * then creates the profile, window, page and bridge in that order and starts loading the page. The
 * set-up hook runs after a successful build and before the event loop. Events from services travel
 * through AppImpl::emit_event() to the bridge, and from there to the page.
 */
#include "framework/app_builder.h"

#include "framework/app.h"
#include "framework/app_window.h"
#include "framework/asset_protocol.h"
#include "framework/attachment_viewer.h"
#include "framework/bridge/host_bridge.h"
#include "framework/dev_certificate_trust.h"
#include "framework/instance_lock.h"
#include "framework/local_origin.h"
#include "framework/main_page.h"
#include "framework/services/http_body_scheme.h"
#include "framework/services/services.h"
#include "framework/startup_scripts.h"
#include "framework/web_profile.h"
#include "platform/desktop_notifier.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <map>

namespace zev::framework {

namespace {

// Owns all that lives as long as the application. The constructor only wires the services;
// profile, window and notifier stay null until build() has made them, so the accessors that
// dereference them need a successful build.
class AppImpl final : public App {
  public:
    AppImpl(context::AppContext context, std::vector<std::unique_ptr<Service>> services,
            CommandDispatcher dispatcher)
        : context_(std::move(context)), services_(std::move(services)), dispatcher_(std::move(dispatcher)),
          guard_(create_call_guard(context_)) {
        for (const auto &service : services_) {
            // The map borrows the pointers that services_ owns. When two services share a name the
            // later one wins the lookup, though both remain attached and both can emit events.
            services_by_name_[service->name()] = service.get();
            connect(service.get(), &Service::event_emitted, this, &AppImpl::emit_event);
        }
    }

    ~AppImpl() override {
        // Pages must go before the profile they belong to.
        viewer_.reset();
        window_.reset();
        // The scheme handler is destroyed after this body, so it outlives the profile that was
        // given its raw pointer.
        profile_.reset();
    }

    // Returns an error text, or nullopt on success. Both failures are found before the window
    // exists, so nothing has appeared on screen by then.
    [[nodiscard]] std::optional<QString> build() {
        const auto *config = context_.configuration.window(QStringLiteral("main"));
        if (config == nullptr || !config->create) {
            return QStringLiteral("the configuration has no window \"main\"");
        }
        auto profile = create_web_profile(context_.configuration.identifier);
        if (!profile) {
            return QStringLiteral("the web profile could not be created");
        }
        profile_ = std::move(profile);
        notifier_ = platform::create_desktop_notifier(context_.configuration.product_name,
                                                      context_.configuration.identifier);
        scheme_handler_ = std::make_unique<AssetSchemeHandler>(context_.assets);
        // Must be in place before load() below, since the page itself is fetched through this
        // handler.
        profile_->installUrlSchemeHandler(kLocalScheme, scheme_handler_.get());

        window_ = std::make_unique<AppWindow>(*config, *profile_);
        const auto icon = context_.default_window_icon.to_image();
        // A missing icon is no error; the window then keeps the default one.
        if (!icon.isNull()) {
            window_->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        }
        viewer_ = std::make_unique<AttachmentViewer>(*this);
        auto *page = new MainPage(*this, *profile_, *viewer_, &window_->view());
        page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        page->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        // The page lives on the local scheme, which Chromium treats as local content; without this
        // it may not reach the service's API origin at all (fetch and WebSocket alike).
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        DevCertificateTrust(context_.configuration).guard(*page);
        window_->view().setPage(page);

        auto *channel = new QWebChannel(page);
        // From here on emit_event() has a receiver. The bridge is a child of the page and goes
        // away with it.
        bridge_ = new HostBridge(*this, *page, config->label, dispatcher_, *guard_, page);
        channel->registerObject(QStringLiteral("zevBridge"), bridge_);
        page->setWebChannel(channel, QWebEngineScript::MainWorld);

        // Scripts are added before the page is loaded because they run at document creation; a
        // document that already exists would not get them.
        add_script(*page, QStringLiteral("zev-local-fetch"), local_fetch_script());
        if (!config->zoom_hotkeys_enabled) {
            // In a world of the host's own: the page can neither see nor remove the listener.
            add_script(*page, QStringLiteral("zev-zoom-lock"), zoom_lock_script(),
                       QWebEngineScript::ApplicationWorld);
        }
        add_script(*page, QStringLiteral("zev-bridge"), bridge_script());
        for (const auto &service : services_) {
            const auto script = service->startup_script();
            if (!script.isEmpty()) {
                add_script(*page, QStringLiteral("zev-service-") + service->name(), script);
            }
        }
        // Services are attached once window, page and bridge all exist, so they can use the whole
        // App interface, and before load(), so they are ready when the page starts calling.
        for (const auto &service : services_) {
            service->attach(*this);
        }
        page->load(local_url(config->url));
        // A window configured as invisible is left hidden, and its focus setting then has no
        // effect.
        if (config->visible) {
            window_->show();
            if (config->focus) {
                window_->activateWindow();
            }
        }
        return std::nullopt;
    }

    AppWindow &main_window() override { return *window_; }
    const context::AppContext &context() const override { return context_; }
    platform::DesktopNotifier &desktop_notifier() override { return *notifier_; }
    void exit(int code) override { QCoreApplication::exit(code); }

    void emit_event(const QString &event, const QJsonValue &payload) override {
        // Events that arrive before build() has made the bridge are dropped, not queued.
        if (bridge_ != nullptr) {
            emit bridge_->event_fired(event, wrap_json(payload));
        }
    }

    Service *service(const QString &name) const override {
        const auto it = services_by_name_.find(name);
        return it == services_by_name_.end() ? nullptr : it->second;
    }

  private:
    // Adds a script that runs before the page's own scripts, in the main frame only. Unless told
    // otherwise it shares the page's JavaScript world, so the page can see what it defines.
    static void add_script(QWebEnginePage &page, const QString &name, const QString &source,
                           quint32 world = QWebEngineScript::MainWorld) {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(world);
        script.setRunsOnSubFrames(false);
        page.scripts().insert(script);
    }

    // The order of these members matters. They are initialised from top to bottom, and guard_ is
    // created from context_, so context_ must stay above it. They are destroyed from bottom to
    // top, so the services outlive the objects declared below them.
    context::AppContext context_;
    std::vector<std::unique_ptr<Service>> services_;
    std::map<QString, Service *> services_by_name_;
    CommandDispatcher dispatcher_;
    std::unique_ptr<CallGuard> guard_;
    std::unique_ptr<platform::DesktopNotifier> notifier_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<AssetSchemeHandler> scheme_handler_;
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<AttachmentViewer> viewer_;
    HostBridge *bridge_ = nullptr; // owned by the page
};

} // namespace

AppBuilder::AppBuilder() = default;
AppBuilder::~AppBuilder() = default;

AppBuilder &AppBuilder::register_service(std::unique_ptr<Service> service) {
    services_.push_back(std::move(service));
    return *this;
}

AppBuilder &AppBuilder::set_command_dispatcher(CommandDispatcher dispatcher) {
    dispatcher_ = std::move(dispatcher);
    return *this;
}

AppBuilder &AppBuilder::set_setup_hook(SetupHook hook) {
    setup_hook_ = std::move(hook);
    return *this;
}

void AppBuilder::register_local_scheme() {
    framework::register_local_scheme();
    services::register_body_scheme();
}

RunOutcome AppBuilder::run(context::AppContext context) {
    // Both the URL schemes and the shared OpenGL contexts have to be set up before the
    // QApplication below is constructed.
    register_local_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Command-line arguments change nothing, so Qt sees none of them.
    static int argc = 1;
    // QApplication keeps references to argc and argv for its whole life, hence static storage. The
    // array ends with a null pointer as argv must.
    static char program[] = "zev-desktop";
    static char *argv[] = {program, nullptr};
    QApplication application(argc, argv);
    QApplication::setApplicationName(context.configuration.product_name);
    QApplication::setApplicationVersion(context.configuration.version);
    QApplication::setDesktopFileName(context.configuration.identifier);

    RunOutcome outcome;
    // Before the web profile is opened: a second program must not open it too.
    const auto folder = profile_folder(context.configuration.identifier);
    (void)ensure_private_directory(folder); // when this fails, building the profile says so
    InstanceLock instance(folder);
    // The running instance has taken over, so this is a normal end: exit code 0 and no error.
    if (instance.claim() == InstanceLock::Claim::handed_over) {
        return outcome;
    }
    {
        // The framework's own services (window, image, resources, …) come first, then the registered ones.
        auto services = services::create_core_services();
        for (auto &service : services_) {
            services.push_back(std::move(service));
        }
        // The moves above left null pointers behind; clearing keeps services() from handing them
        // out.
        services_.clear();
        // The context is moved from here on, so anything needed from it must be read earlier. As
        // the last object declared, app is destroyed before the instance lock and the
        // QApplication, which its widgets need until the end.
        AppImpl app(std::move(context), std::move(services), std::move(dispatcher_));
        QObject::connect(&instance, &InstanceLock::show_requested, &app, &App::main_window_wanted);
        if (auto error = app.build()) {
            outcome.error = *error;
            return outcome;
        }
        // The hook may use the window and services, as build() has succeeded. On an error the
        // event loop never starts and exit_code is still 0, so callers must look at the error text
        // to recognise a failure.
        if (setup_hook_) {
            if (auto error = setup_hook_(app)) {
                outcome.error = QStringLiteral("set-up failed: ") + *error;
                return outcome;
            }
        }
        outcome.exit_code = QApplication::exec();
    }
    return outcome;
}

} // namespace zev::framework
