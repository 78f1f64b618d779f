// What both recording-history pages share: posting to the application, building elements from
// data (always as text, never as markup), the loading indicator and the error banner.
'use strict';

var HistoryPage = (function () {
    function post(name, body) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers[name])
            handlers[name].postMessage(body);
    }

    function element(tag, className, text) {
        var node = document.createElement(tag);
        if (className)
            node.className = className;
        if (text !== undefined && text !== null)
            node.textContent = String(text);
        return node;
    }

    function button(title, className, action) {
        var node = element('button', className, title);
        node.addEventListener('click', function (event) {
            event.stopPropagation();
            action();
        });
        return node;
    }

    // Only addresses over TLS are played; anything else is left out.
    function webAddress(text) {
        return typeof text === 'string' && /^https:\/\/[^\/]/i.test(text) ? text : null;
    }

    function statusBadge(session) {
        var badge = element('span', 'status', session.status);
        if (/^#[0-9A-Fa-f]{6}$/.test(session.statusColor || ''))
            badge.style.color = session.statusColor;
        return badge;
    }

    function confirmDialog(title, text, confirmTitle, onConfirm) {
        var backdrop = element('div', 'dialog-backdrop');
        var dialog = element('div', 'dialog');
        dialog.appendChild(element('h3', '', title));
        dialog.appendChild(element('p', '', text));
        var buttons = element('div', 'buttons');
        buttons.appendChild(button('取消', '', function () { backdrop.remove(); }));
        buttons.appendChild(button(confirmTitle, 'primary', function () {
            backdrop.remove();
            onConfirm();
        }));
        dialog.appendChild(buttons);
        backdrop.appendChild(dialog);
        document.body.appendChild(backdrop);
    }

    function banner(kind, text) {
        var area = document.getElementById('banner');
        area.textContent = '';
        var node = element('div', 'banner ' + kind, text);
        area.appendChild(node);
        setTimeout(function () { node.remove(); }, 5000);
    }

    window.showLoadingIndicator = function (text) {
        document.getElementById('loading-text').textContent = text;
        document.getElementById('loading').hidden = false;
    };
    window.hideLoadingIndicator = function () {
        document.getElementById('loading').hidden = true;
    };
    window.showError = function (text) {
        banner('error', text);
    };

    return {
        post: post,
        element: element,
        button: button,
        webAddress: webAddress,
        statusBadge: statusBadge,
        confirmDialog: confirmDialog,
        banner: banner
    };
})();
