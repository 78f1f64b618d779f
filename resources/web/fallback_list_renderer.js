// Injected into every page the history view loads. A page that defines window.updateHistoryData
// is left alone; any other gets a plain list of the completed recordings, ten to a page, drawn
// into its "sessions-container" and "empty-state" elements. Values from the data are set as
// text, never as markup. The script's value is the update function's type afterwards.
(function () {
    'use strict';
    if (typeof window.updateHistoryData === 'function')
        return typeof window.updateHistoryData;

    console.log('[WebView注入] 定义updateHistoryData函数');
    var ROWS_PER_PAGE = 10;

    function post(name, body) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers[name])
            handlers[name].postMessage(body);
    }

    function defineMissing(name, fn) {
        if (typeof window[name] !== 'function')
            window[name] = fn;
    }

    function element(tag, className, text) {
        var node = document.createElement(tag);
        if (className)
            node.className = className;
        if (text !== undefined)
            node.textContent = text;
        return node;
    }

    function addStyles() {
        if (document.getElementById('injected-styles'))
            return;
        var style = element('style');
        style.id = 'injected-styles';
        style.textContent = [
            '.injected-heading { color: rgba(255,255,255,0.85); font-size: 15px; font-weight: 600; margin: 12px 0; }',
            '.injected-row { position: relative; display: flex; align-items: center; gap: 10px; padding: 10px 12px;',
            '  margin-bottom: 8px; border-radius: 8px; background: rgba(255,255,255,0.05);',
            '  border: 1px solid rgba(255,255,255,0.1); color: rgba(255,255,255,0.85); cursor: pointer; }',
            '.injected-time { font-size: 12px; color: rgba(255,255,255,0.6); white-space: nowrap; }',
            '.injected-duration { font-size: 11px; padding: 2px 6px; border-radius: 8px; background: rgba(255,255,255,0.1); }',
            '.injected-preview { flex: 1; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; font-size: 13px; }',
            '.injected-empty-text { color: rgba(255,255,255,0.4); font-style: italic; }',
            '.injected-menu-button { background: none; border: none; color: rgba(255,255,255,0.7); font-size: 16px; cursor: pointer; }',
            '.injected-menu { display: none; position: absolute; right: 8px; top: 36px; z-index: 10; min-width: 120px;',
            '  background: rgba(40,40,40,0.95); border: 1px solid rgba(255,255,255,0.1); border-radius: 8px; padding: 4px 0; }',
            '.injected-menu.open { display: block; }',
            '.injected-menu-item { padding: 6px 12px; font-size: 13px; color: rgba(255,255,255,0.85); cursor: pointer; }',
            '.injected-menu-item.destructive { color: #FF453A; }',
            '.injected-divider { height: 1px; background: rgba(255,255,255,0.1); margin: 4px 0; }',
            '.injected-pagination { display: flex; gap: 6px; justify-content: center; align-items: center; margin: 12px 0; }',
            '.injected-page-button { min-width: 28px; padding: 4px 8px; border-radius: 8px; border: 1px solid rgba(255,255,255,0.15);',
            '  background: rgba(255,255,255,0.05); color: rgba(255,255,255,0.85); cursor: pointer; }',
            '.injected-page-button.active { background: rgba(255,255,255,0.25); }',
            '.injected-page-button:disabled { opacity: 0.4; cursor: default; }',
            '.injected-ellipsis { color: rgba(255,255,255,0.5); }',
            '.injected-overlay { position: fixed; inset: 0; display: none; align-items: center; justify-content: center;',
            '  background: rgba(0,0,0,0.5); z-index: 100; }',
            '.injected-dialog { background: rgba(40,40,40,0.98); border-radius: 8px; padding: 20px; max-width: 320px;',
            '  color: rgba(255,255,255,0.85); text-align: center; }',
            '.injected-dialog button { margin: 12px 6px 0; padding: 6px 16px; border-radius: 8px; border: none; cursor: pointer; }',
            '.injected-delete { background: #FF3B30; color: white; }'
        ].join('\n');
        (document.head || document.documentElement).appendChild(style);
    }

    function closeAllMenus() {
        var menus = document.querySelectorAll('.injected-menu');
        for (var i = 0; i < menus.length; ++i)
            menus[i].classList.remove('open');
    }

    function preview(text) {
        if (!text)
            return element('span', 'injected-preview injected-empty-text', '(无文本)');
        return element('span', 'injected-preview', text.length > 50 ? text.substring(0, 50) + '...' : text);
    }

    function menuItem(icon, title, destructive, action) {
        var item = element('div', 'injected-menu-item' + (destructive ? ' destructive' : ''), icon + ' ' + title);
        item.addEventListener('click', function (event) {
            event.stopPropagation();
            closeAllMenus();
            action();
        });
        return item;
    }

    function row(session) {
        var line = element('div', 'injected-row');
        line.appendChild(element('span', 'injected-time', session.timestamp));
        line.appendChild(element('span', 'injected-duration', session.duration));
        line.appendChild(preview(session.recognizedText));
        var button = element('button', 'injected-menu-button', '⋯');
        var menu = element('div', 'injected-menu');
        menu.setAttribute('data-session-id', session.id);
        menu.appendChild(element('div', 'injected-divider'));
        menu.appendChild(menuItem('📋', '复制文本', false, function () { window.copySessionText(session.id); }));
        menu.appendChild(element('div', 'injected-divider'));
        menu.appendChild(menuItem('🗑️', '删除录制', true, function () { window.deleteSession(session.id); }));
        menu.appendChild(element('div', 'injected-divider'));
        button.addEventListener('click', function (event) {
            event.stopPropagation();
            window.toggleMenu(session.id);
        });
        line.appendChild(button);
        line.appendChild(menu);
        line.addEventListener('click', function () { window.showDetail(session.id); });
        return line;
    }

    function pageButton(label, page, current, disabled) {
        var button = element('button', 'injected-page-button' + (page === current && typeof label === 'number' ? ' active' : ''),
                             String(label));
        button.disabled = !!disabled;
        button.addEventListener('click', function (event) {
            event.stopPropagation();
            window.changePage(page);
        });
        return button;
    }

    function pagination(current, pages) {
        var bar = element('div', 'injected-pagination');
        bar.appendChild(pageButton('上一页', current - 1, current, current <= 1));
        var start = Math.max(1, current - 2);
        var end = Math.min(pages, start + 4);
        if (end - start < 4)
            start = Math.max(1, end - 4);
        if (start > 1) {
            bar.appendChild(pageButton(1, 1, current));
            if (start > 2)
                bar.appendChild(element('span', 'injected-ellipsis', '...'));
        }
        for (var page = start; page <= end; ++page)
            bar.appendChild(pageButton(page, page, current));
        if (end < pages) {
            if (end < pages - 1)
                bar.appendChild(element('span', 'injected-ellipsis', '...'));
            bar.appendChild(pageButton(pages, pages, current));
        }
        bar.appendChild(pageButton('下一页', current + 1, current, current >= pages));
        return bar;
    }

    function render(data) {
        var container = document.getElementById('sessions-container');
        var emptyState = document.getElementById('empty-state');
        var sessions = (data && data.completedSessions) || [];
        if (sessions.length === 0) {
            if (emptyState)
                emptyState.style.display = 'flex';
            if (container)
                container.textContent = '';
            return;
        }
        if (emptyState)
            emptyState.style.display = 'none';
        if (!container)
            return;
        addStyles();
        container.textContent = '';
        container.appendChild(element('div', 'injected-heading', '已完成录音 (' + sessions.length + '条)'));
        var current = window.currentPage || 1;
        var pages = Math.ceil(sessions.length / ROWS_PER_PAGE);
        sessions.slice((current - 1) * ROWS_PER_PAGE, current * ROWS_PER_PAGE).forEach(function (session) {
            container.appendChild(row(session));
        });
        if (pages > 1)
            container.appendChild(pagination(current, pages));
    }

    window.updateHistoryData = function (data) {
        console.log('[WebView注入] 收到数据:', data);
        // The data holds the user's words, and the console reaches standard output: only its size.
        console.log('[WebView注入] 数据JSON长度:', JSON.stringify(data).length);
        window.currentData = data;
        if (typeof window.updateUI === 'function') {
            window.updateUI();
            return;
        }
        if (typeof window.updateSessionsList === 'function') {
            var given = data || {};
            window.currentData = {
                pendingQueue: given.pendingQueue === undefined ? null : given.pendingQueue,
                completedSessions: given.completedSessions || [],
                isRecording: given.isRecording || false,
                recordingDuration: given.recordingDuration === undefined ? null : given.recordingDuration,
                isPaused: given.isPaused || false,
                hasMore: given.hasMore || false
            };
            window.updateSessionsList();
            return;
        }
        render(data);
    };

    defineMissing('toggleMenu', function (id) {
        var menus = document.querySelectorAll('.injected-menu');
        for (var i = 0; i < menus.length; ++i) {
            if (menus[i].getAttribute('data-session-id') === id)
                menus[i].classList.toggle('open');
            else
                menus[i].classList.remove('open');
        }
    });
    defineMissing('showDetail', function (id) { post('navigateToDetail', { sessionId: id }); });
    defineMissing('viewMindMap', function () { alert('脑图功能即将推出'); });
    defineMissing('viewTranscript', function (id) { post('viewTranscript', { sessionId: id }); });
    defineMissing('viewTodoList', function () { alert('待办事项功能即将推出'); });
    defineMissing('viewAISummary', function () { alert('AI总结功能即将推出'); });
    defineMissing('copySessionText', function (id) {
        var sessions = (window.currentData && window.currentData.completedSessions) || [];
        var text = '';
        for (var i = 0; i < sessions.length; ++i) {
            if (sessions[i].id === id) {
                text = sessions[i].recognizedText || '';
                break;
            }
        }
        post('copyText', { sessionId: id, text: text });
    });
    defineMissing('deleteSession', function (id) {
        var overlay = document.getElementById('injected-delete-overlay');
        if (!overlay) {
            addStyles();
            overlay = element('div', 'injected-overlay');
            overlay.id = 'injected-delete-overlay';
            var dialog = element('div', 'injected-dialog');
            dialog.appendChild(element('h3', '', '删除录音'));
            dialog.appendChild(element('p', '', '确定要删除这条录音吗？删除后将无法恢复。'));
            var cancel = element('button', 'injected-cancel', '取消');
            var confirm = element('button', 'injected-delete', '删除');
            cancel.addEventListener('click', function () { overlay.style.display = 'none'; });
            confirm.addEventListener('click', function () {
                overlay.style.display = 'none';
                post('deleteSession', { sessionId: overlay.getAttribute('data-session-id') });
            });
            dialog.appendChild(cancel);
            dialog.appendChild(confirm);
            overlay.appendChild(dialog);
            document.body.appendChild(overlay);
        }
        overlay.setAttribute('data-session-id', id);
        overlay.style.display = 'flex';
    });
    defineMissing('changePage', function (page) {
        window.currentPage = page;
        render(window.currentData);
    });
    if (!window.clickHandlerAdded) {
        document.addEventListener('click', function (event) {
            if (!(event.target.closest && event.target.closest('.injected-menu-button')))
                closeAllMenus();
        });
        window.clickHandlerAdded = true;
    }
    return typeof window.updateHistoryData;
})()
