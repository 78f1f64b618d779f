import QtQuick
import QtWebEngine
import QtWebChannel

// The recording-history page's web view, in the web view process. All decisions are its host's (a C++
// WebEngineHistoryWebHost): which navigations are followed, which scripts run, what the page's
// messages reach. The view only carries them out and reports back. The page's own alert, confirm
// and prompt show nothing: they are answered at once (confirm with false, prompt with nothing).
FocusScope {
    id: root

    required property QtObject host

    WebEngineView {
        id: view
        objectName: "historyWebView"
        anchors.fill: parent
        focus: true
        backgroundColor: "transparent"
        webChannel: WebChannel { id: channel }

        // Every new document gets the web channel's client and the message shim first.
        function installUserScript(): void {
            const script = WebEngine.script()
            script.name = "vorlin-history-bridge"
            script.sourceCode = root.host.userScript()
            script.injectionPoint = WebEngineScript.DocumentCreation
            script.worldId = WebEngineScript.MainWorld
            userScripts.clear()
            userScripts.insert(script)
        }

        onNavigationRequested: request => {
            if (!root.host.acceptNavigation(request.url, request.isMainFrame))
                request.reject()
        }
        onLoadingChanged: request => {
            if (request.status === WebEngineView.LoadSucceededStatus)
                root.host.pageLoadSucceeded()
        }
        // The page's console reaches the application through the console relay ("[JS Console]").
        onJavaScriptConsoleMessage: {}
        onJavaScriptDialogRequested: request => {
            request.accepted = true
            if (request.type === JavaScriptDialogRequest.DialogTypeConfirm
                    || request.type === JavaScriptDialogRequest.DialogTypePrompt)
                request.dialogReject()
            else
                request.dialogAccept()
        }

        Connections {
            target: root.host
            function onEvaluationRequested(script: string, token: int): void {
                view.runJavaScript(script, result => root.host.finishEvaluation(token, result))
            }
            function onPageRequested(url: url): void {
                view.installUserScript()
                view.url = url
            }
            function onHtmlRequested(html: string): void {
                view.installUserScript()
                view.loadHtml(html)
            }
        }

        Component.onCompleted: root.host.attach(view, channel)
    }

    // Debug builds only: F12 opens the web inspector in a window of its own.
    Shortcut {
        enabled: root.host.developerExtrasEnabled
        sequence: "F12"
        onActivated: inspector.active = true
    }
    Loader {
        id: inspector
        active: false
        sourceComponent: Window {
            title: "Web Inspector"
            width: 1000
            height: 700
            visible: true
            onClosing: inspector.active = false
            WebEngineView {
                anchors.fill: parent
                inspectedView: view
            }
        }
    }
}
