// The detail page of one recording: its data as the application sends it (updateDetailData,
// onDetailRefreshed), the server's AI processing, copy, export, share, delete, the feature
// buttons and the way back to the list.
'use strict';

(function () {
    var page = HistoryPage;
    var current = null;

    function byId(id) {
        return document.getElementById(id);
    }

    function withSession(name) {
        if (current)
            page.post(name, { sessionId: current.id });
    }

    function show(detail) {
        current = detail;
        byId('waiting').hidden = true;
        byId('missing').hidden = detail !== null;
        byId('detail').hidden = detail === null;
        if (!detail)
            return;
        byId('title').textContent = detail.timestamp;
        var fields = byId('fields');
        fields.textContent = '';
        [['时长', detail.duration], ['字数', detail.wordCount], ['主题', detail.topic]].forEach(function (field) {
            if (field[1] === undefined || field[1] === null)
                return;
            fields.appendChild(page.element('dt', '', field[0]));
            fields.appendChild(page.element('dd', '', field[1]));
        });
        fields.appendChild(page.element('dt', '', '状态'));
        var status = page.element('dd');
        status.appendChild(page.statusBadge(detail));
        fields.appendChild(status);
        var audio = page.webAddress(detail.audioUrl);
        var player = byId('player');
        player.hidden = audio === null;
        if (audio)
            player.src = audio;
        else
            player.removeAttribute('src');
        byId('text').textContent = detail.recognizedText || '(无文本)';
        showSummary(detail.summary);
        var keypoints = byId('keypoints');
        keypoints.textContent = '';
        (detail.keypoints || []).forEach(function (point) { keypoints.appendChild(page.element('li', '', point)); });
        byId('keypoints-section').hidden = !(detail.keypoints && detail.keypoints.length);
        byId('ai-button').disabled = detail.isLocal === true;
    }

    function showSummary(summary) {
        byId('summary').textContent = summary || '';
        byId('summary-section').hidden = !summary;
    }

    window.updateDetailData = function (detail) {
        show(detail);
    };

    window.onDetailRefreshed = function (detail) {
        show(detail);
        page.banner('info', '已刷新');
    };

    window.onAIProcessComplete = function (result) {
        window.hideLoadingIndicator();
        if (!result.success) {
            window.showError('AI处理失败: ' + result.error);
            return;
        }
        if (result.data) {
            byId('text').textContent = result.data.recognizedText || '(无文本)';
            showSummary(result.data.summary);
            page.banner('info', result.data.message);
        }
    };

    document.addEventListener('DOMContentLoaded', function () {
        byId('back-button').addEventListener('click', function () { page.post('navigateToList'); });
        byId('refresh-button').addEventListener('click', function () { withSession('refreshDetail'); });
        byId('ai-button').addEventListener('click', function () {
            if (!current)
                return;
            window.showLoadingIndicator('AI处理中...');
            page.post('processWithAI', { sessionId: current.id, apiPath: 'qasr/long_audio/ai/' + current.id });
        });
        byId('copy-button').addEventListener('click', function () {
            if (current)
                page.post('copyText', { sessionId: current.id, text: current.recognizedText || '' });
        });
        byId('export-button').addEventListener('click', function () { withSession('exportText'); });
        byId('share-button').addEventListener('click', function () { withSession('shareSession'); });
        byId('delete-button').addEventListener('click', function () {
            if (!current)
                return;
            var id = current.id;
            page.confirmDialog('删除录音', '确定要删除这条录音吗？删除后将无法恢复。', '删除', function () {
                page.post('deleteSession', { sessionId: id });
                page.post('navigateToList');
            });
        });
        var features = byId('features');
        [['AI总结', 'viewAISummary'], ['提取关键词', 'extractKeywords'], ['提取待办事项', 'extractTodos'], ['待办事项', 'viewTodoList'],
         ['查看脑图', 'viewMindMap'], ['生成思维导图', 'generateMindMap']].forEach(function (feature) {
            features.appendChild(page.button(feature[0], '', function () { withSession(feature[1]); }));
        });
    });
})();
