// The list page: the local recordings not yet on the server (failed, uploading, waiting), the
// server's recordings loaded so far, the recording state, a detail view of one recording, and
// the upload of an audio file. All data comes from the application through updateHistoryData.
'use strict';

(function () {
    var page = HistoryPage;
    var MAXIMUM_UPLOAD_BYTES = 200 * 1024 * 1024;
    var shownSessionId = null;

    function byId(id) {
        return document.getElementById(id);
    }

    function confirmDelete(id) {
        page.confirmDialog('删除录音', '确定要删除这条录音吗？删除后将无法恢复。', '删除', function () {
            page.post('deleteSession', { sessionId: id });
        });
    }

    // A row's frame: its first line holds the time and the length.
    function rowParts(session, className) {
        var parts = { row: page.element('div', className), main: page.element('div', 'main'), line: page.element('div', 'line') };
        parts.row.setAttribute('data-id', session.id);
        parts.line.appendChild(page.element('span', 'time', session.timestamp));
        parts.line.appendChild(page.element('span', 'meta', session.duration));
        parts.main.appendChild(parts.line);
        parts.row.appendChild(parts.main);
        return parts;
    }

    function queueRow(session, kind) {
        var parts = rowParts(session, 'row');
        var row = parts.row, main = parts.main, line = parts.line;
        var status = page.statusBadge(session);
        if (kind === 'uploading' && typeof session.uploadProgress === 'number')
            status.textContent = session.status + ' ' + session.uploadProgress + '%';
        line.appendChild(status);
        if (kind === 'failed') {
            if (session.lastError)
                main.appendChild(page.element('div', 'error', session.lastError));
            main.appendChild(page.element('div', 'meta', '已尝试 ' + (session.uploadAttempts || 0) + ' 次'));
        }
        if (kind === 'uploading' && typeof session.uploadProgress === 'number') {
            var bar = page.element('div', 'progress');
            var fill = page.element('div');
            fill.style.width = Math.max(0, Math.min(100, session.uploadProgress)) + '%';
            bar.appendChild(fill);
            main.appendChild(bar);
        }
        var actions = page.element('div', 'actions');
        if (kind === 'failed')
            actions.appendChild(page.button('重试', 'primary', function () { page.post('retryUpload', { sessionId: session.id }); }));
        actions.appendChild(page.button('详情', '', function () { page.post('showDetail', { sessionId: session.id }); }));
        if (kind !== 'uploading')
            actions.appendChild(page.button('删除', 'danger', function () { confirmDelete(session.id); }));
        row.appendChild(actions);
        return row;
    }

    function completedRow(session) {
        var parts = rowParts(session, 'row clickable');
        var row = parts.row;
        parts.line.appendChild(page.element('span', 'meta', session.wordCount + ' 字'));
        parts.line.appendChild(page.statusBadge(session));
        parts.main.appendChild(page.element('div', 'preview', session.recognizedText || '(无文本)'));
        var actions = page.element('div', 'actions');
        actions.appendChild(page.button('复制', '', function () {
            page.post('copyText', { sessionId: session.id, text: session.recognizedText || '' });
        }));
        actions.appendChild(page.button('全文', '', function () { page.post('viewTranscript', { sessionId: session.id }); }));
        actions.appendChild(page.button('删除', 'danger', function () { confirmDelete(session.id); }));
        row.appendChild(actions);
        row.addEventListener('click', function () { page.post('navigateToDetail', { sessionId: session.id }); });
        return row;
    }

    function fill(container, sessions, make) {
        container.textContent = '';
        sessions.forEach(function (session) { container.appendChild(make(session)); });
    }

    window.updateHistoryData = function (data) {
        var queue = data.pendingQueue || { failed: [], uploading: [], pending: [], totalCount: 0 };
        var completed = data.completedSessions || [];
        var state = byId('recording-state');
        state.textContent = data.isRecording ? '正在录制 ' + (data.recordingDuration || '') : '未在录制';
        state.className = data.isRecording ? 'state recording' : 'state';
        var queued = queue.failed.length + queue.uploading.length + queue.pending.length;
        byId('queue-section').hidden = queued === 0;
        byId('queue-count').textContent = '(' + queued + ')';
        fill(byId('failed-list'), queue.failed, function (s) { return queueRow(s, 'failed'); });
        fill(byId('uploading-list'), queue.uploading, function (s) { return queueRow(s, 'uploading'); });
        fill(byId('pending-list'), queue.pending, function (s) { return queueRow(s, 'pending'); });
        byId('completed-count').textContent = '(' + completed.length + ')';
        fill(byId('completed-list'), completed, completedRow);
        byId('empty-list').hidden = completed.length > 0;
        byId('load-more').hidden = !data.hasMore;
        return 'updated';
    };

    // One recording in this page: a local row, or the transcript of any row (the application
    // calls it by its global name too).
    window.showDetailView = function (session) {
        shownSessionId = session.id || null;
        byId('detail-title').textContent = session.timestamp || '';
        var fields = byId('detail-fields');
        fields.textContent = '';
        [['时长', session.duration], ['字数', session.wordCount], ['状态', session.status],
         ['上传次数', session.uploadAttempts], ['失败原因', session.lastError]].forEach(function (field) {
            if (field[1] === undefined || field[1] === null)
                return;
            fields.appendChild(page.element('dt', '', field[0]));
            fields.appendChild(page.element('dd', '', field[1]));
        });
        byId('detail-text').textContent = session.recognizedText || '(无文本)';
        byId('detail-retry').hidden = session.status !== '上传失败';
        byId('detail-summary').hidden = session.isLocal !== true;
        byId('list-view').hidden = true;
        byId('local-detail').hidden = false;
    };

    window.showListView = function () {
        shownSessionId = null;
        byId('local-detail').hidden = true;
        byId('list-view').hidden = false;
    };

    window.onUploadComplete = function (result) {
        if (result.success)
            page.banner('info', '音频文件已添加，正在上传处理');
        else
            window.showError('上传失败: ' + result.error);
    };

    function uploadFile(file) {
        if (file.size > MAXIMUM_UPLOAD_BYTES) {
            window.showError('文件过大（上限 200 MB）');
            return;
        }
        var reader = new FileReader();
        reader.onload = function () {
            page.post('uploadAudioFile', {
                fileName: file.name,
                fileType: file.type,
                fileSize: file.size,
                fileData: reader.result
            });
        };
        reader.onerror = function () { window.showError('无法读取所选文件'); };
        reader.readAsDataURL(file);
    }

    document.addEventListener('DOMContentLoaded', function () {
        byId('refresh-button').addEventListener('click', function () { page.post('refreshData'); });
        byId('load-more').addEventListener('click', function () { page.post('loadMore'); });
        byId('upload-button').addEventListener('click', function () { byId('file-input').click(); });
        byId('file-input').addEventListener('change', function (event) {
            if (event.target.files.length > 0)
                uploadFile(event.target.files[0]);
            event.target.value = '';
        });
        byId('detail-back').addEventListener('click', function () { page.post('goBack'); });
        byId('detail-reprocess').addEventListener('click', function () {
            page.post('reprocessSession', { sessionId: shownSessionId });
        });
        byId('detail-retry').addEventListener('click', function () { page.post('retryUpload', { sessionId: shownSessionId }); });
        byId('detail-summary').addEventListener('click', function () {
            page.post('generateSummary', { sessionId: shownSessionId });
        });
        byId('detail-delete').addEventListener('click', function () {
            var id = shownSessionId;
            page.confirmDialog('删除录音', '确定要删除这条录音吗？删除后将无法恢复。', '删除', function () {
                page.post('deleteSession', { sessionId: id });
                page.post('goBack');
            });
        });
    });
})();
