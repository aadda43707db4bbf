import { lazy, Suspense, useCallback, useEffect, useId, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { Hourglass } from 'lucide-react';
import { is_mobile_host, load_native_pickers } from '../core';
import { MaskIcon } from '../../ui';
import { VoiceRecorderButton } from '../voice/VoiceRecorderButton';
import type { VoiceRecording } from '../voice/voiceRecorder';
import { useAiSendHold } from './aiChat';
import { AttachMenu, type AttachChoice } from './AttachMenu';
import { AttachmentDraftView } from './AttachmentDraftView';
import { ComposerBars } from './ComposerBars';
import { ComposerInput, type ComposerInputHandle } from './ComposerInput';
import type { ComposerActions, ComposerSettings, ComposerState } from './composerTypes';
import { composer_key_action } from './enterRules';
import { MAX_PHOTOS, route_files } from './fileRouting';
import { HintList } from './HintList';
import { ImageSendPreview } from './ImageSendPreview';
import { UploadStatus } from './UploadStatus';
import { useComposerHints } from './useComposerHints';
import { useEnterBreaksLine } from './useEnterBreaksLine';
import { useFileInputs } from './useFileInputs';
import './MessageComposer.css';

const MediaPicker = lazy(() => import('./MediaPicker'));

export type MessageComposerProps = { state: ComposerState; settings: ComposerSettings; actions: ComposerActions; className?: string };

const EDIT_FAILED_TEXT = 'Не удалось отправить правку сообщения';

/** The input area under the message list. */
export function MessageComposer({ state, settings, actions, className }: MessageComposerProps) {
  const { text, edit, attachmentDraft, upload } = state;
  const { ai, isNarrow, isInputDisabled } = settings;
  const inputRef = useRef<ComposerInputHandle>(null);
  const hintListId = useId();
  const [isPickerOpen, setPickerOpen] = useState(false);
  const [isMenuOpen, setMenuOpen] = useState(false);
  const [isDropTarget, setDropTarget] = useState(false);
  const [previewFile, setPreviewFile] = useState<File | null>(null);
  const breaksLine = useEnterBreaksLine(isNarrow);
  const sendHold = useAiSendHold(settings.conversationKey);
  const hints = useComposerHints({
    text,
    isEditing: !!edit,
    hasAttachment: !!attachmentDraft,
    slashHints: settings.slashHints,
    members: settings.mentionMembers,
    conversationKey: settings.conversationKey,
  });

  const isUploading = upload !== null;
  const afterAiSend = () => {
    if (!ai) return;
    sendHold.hold();
    ai.onSent();
  };
  const isAiBusy = !!ai && (ai.isStreamBusy || sendHold.isHeld);
  const canSend = (text.trim() !== '' || !!attachmentDraft) && !isUploading && !(ai && (ai.isCreditsExhausted || isAiBusy));
  const canUseMicrophone = !edit && settings.canRecordVoice && !!actions.onSendVoice && !canSend && !isUploading && !(ai && (ai.isCreditsExhausted || isAiBusy));
  const isVoiceDisabled = !!settings.isVoiceDisabled;
  const supportsAttachments = settings.supportsAttachments;
  const photoCount = attachmentDraft?.kind === 'images' ? attachmentDraft.items.length : 0;

  useEffect(() => {
    if (edit || isVoiceDisabled) setPickerOpen(false);
    if (edit || isUploading) setMenuOpen(false);
  }, [edit, isVoiceDisabled, isUploading]);

  const routeFiles = useCallback(
    (files: File[]) => {
      const route = route_files(files, { supportsAttachments, isUploading });
      if (route.kind === 'images') actions.onPickImages(route.files);
      else if (route.kind === 'preview') setPreviewFile(route.file);
      else if (route.kind === 'file') actions.onPickFile(route.file);
    },
    [actions, supportsAttachments, isUploading],
  );
  const fileInputs = useFileInputs((files, source) => (source === 'images' ? routeFiles(files) : actions.onPickFile(files[0])));

  const handleSend = async () => {
    setPickerOpen(false);
    const input = inputRef.current;
    const shouldRefocus = isNarrow && !!input?.hasFocus();
    if (edit) {
      const next = text.trim();
      if (!next) return;
      if (next === edit.originalText.trim()) {
        actions.onClearEdit();
      } else if (actions.isMessageLoaded(edit.messageId)) {
        const ok = await actions.onEditMessage(edit.messageId, next).catch(() => false);
        if (ok) actions.onClearEdit();
        else actions.onError(EDIT_FAILED_TEXT);
      }
    } else {
      if (!canSend) return;
      void Promise.resolve(actions.onSend()).catch(() => undefined);
      afterAiSend();
    }
    if (shouldRefocus) queueMicrotask(() => requestAnimationFrame(() => input?.focus({ preventScroll: true })));
  };

  const pickHint = (index: number) => {
    const item = hints.items[index];
    if (!item) return;
    const next = hints.pick(item);
    inputRef.current?.replace(next.text, next.caret);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLDivElement>, insertNewline: () => void) => {
    const hintState = hints.kind ? { count: hints.items.length, active: hints.active } : null;
    const action = composer_key_action({ ...event, isComposing: event.nativeEvent.isComposing }, breaksLine, hintState);
    switch (action.kind) {
      case 'newline':
        event.preventDefault();
        event.stopPropagation();
        insertNewline();
        return;
      case 'hint-move':
        event.preventDefault();
        hints.setActive(action.active);
        return;
      case 'hint-pick':
        event.preventDefault();
        pickHint(hints.active);
        return;
      case 'send':
        event.preventDefault();
        if (canSend) void handleSend();
        return;
      case 'none':
        return;
    }
  };

  const handlePaste = (event: ClipboardEvent<HTMLDivElement>) => {
    const data = event.clipboardData;
    const fromItems = Array.from(data.items ?? [])
      .filter((item) => item.kind === 'file')
      .map((item) => item.getAsFile())
      .filter((file): file is File => !!file);
    const files = fromItems.length > 0 ? fromItems : Array.from(data.files ?? []);
    event.preventDefault();
    if (files.length > 0) {
      routeFiles(files);
      return;
    }
    const plain = data.getData('text/plain');
    if (plain) inputRef.current?.insert(plain.replace(/\r\n?/g, '\n'));
  };

  const handleAttach = async (choice: AttachChoice) => {
    setMenuOpen(false);
    if (is_mobile_host()) {
      try {
        const pickers = await load_native_pickers();
        if (choice === 'camera') {
          const photo = await pickers.takeChatPhotoNative();
          if (photo) routeFiles([photo]);
          return;
        }
        const picked =
          choice === 'photo' ? await pickers.pickChatImagesNative(MAX_PHOTOS - photoCount) : [await pickers.pickChatFileNative()].filter((f): f is File => !!f);
        if (picked && picked.length > 0) {
          if (choice === 'photo') routeFiles(picked);
          else actions.onPickFile(picked[0]);
        }
        return;
      } catch {
        if (choice === 'camera') return;
        // A failed native picker falls back to the page's own file input.
      }
    }
    if (choice === 'photo') fileInputs.open.images();
    else if (choice === 'video') fileInputs.open.video();
    else if (choice === 'file') fileInputs.open.file();
  };

  const handleRecorded = async (recording: VoiceRecording) => {
    setPickerOpen(false);
    const bytes = new Uint8Array(await recording.blob.arrayBuffer());
    actions.onSendVoice?.(bytes, recording.mimeType, recording.durationMs, recording.waveform);
    afterAiSend();
  };

  const dragProps =
    !isNarrow && supportsAttachments
      ? {
          onDragOver: (event: DragEvent) => {
            if (!Array.from(event.dataTransfer.types).includes('Files')) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = 'copy';
            setDropTarget(true);
          },
          onDragLeave: (event: DragEvent) => {
            if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDropTarget(false);
          },
          onDrop: (event: DragEvent) => {
            if (!Array.from(event.dataTransfer.types).includes('Files')) return;
            event.preventDefault();
            setDropTarget(false);
            routeFiles(Array.from(event.dataTransfer.files));
          },
        }
      : {};

  const hasPicker = !edit && !isInputDisabled;
  const showsAttach = supportsAttachments && !edit && !isInputDisabled;
  const pickerButton = hasPicker && (
    <button
      type="button"
      className="chat-shell__icon-btn chat-shell__picker-btn"
      aria-label="Эмодзи и стикеры"
      title="Эмодзи и стикеры"
      aria-expanded={isPickerOpen}
      disabled={isUploading || isVoiceDisabled}
      onPointerDown={(event) => event.button === 0 && event.preventDefault()}
      onClick={() => setPickerOpen((open) => !open)}
    >
      <MaskIcon name="smile" size={20} />
    </button>
  );
  const input = (
    <ComposerInput
      ref={inputRef}
      text={text}
      placeholder={settings.placeholder ?? 'сообщение…'}
      isEditable={!isUploading && !isInputDisabled}
      breaksLine={breaksLine}
      hintListId={hints.kind ? hintListId : null}
      onKeyDown={handleKeyDown}
      onTextChange={actions.onTextChange}
      onPaste={handlePaste}
    />
  );
  const attachCluster = showsAttach && (
    <>
      {ai && (
        <button
          type="button"
          className="chat-shell__premium-toggle"
          aria-pressed={ai.isPremiumOn}
          aria-label={ai.isPremiumOn ? 'Отключить Премиум режим' : 'Включить Премиум режим'}
          title={ai.isPremiumOn ? 'Премиум режим · Opus · 2 кр./сообщ.' : 'Включить Премиум · Opus · 2 кр./сообщ.'}
          disabled={isAiBusy}
          onClick={() => ai.onTogglePremium(!ai.isPremiumOn)}
        >
          ✦
        </button>
      )}
      {settings.leading}
      <div style={{ position: 'relative' }}>
        <button
          type="button"
          className="chat-shell__icon-btn chat-shell__attach-btn"
          aria-label="Прикрепить"
          title="Фото или файл"
          aria-expanded={isMenuOpen}
          disabled={isUploading || isVoiceDisabled}
          onClick={() => setMenuOpen((open) => !open)}
        >
          <MaskIcon name="paperclip" size={20} />
        </button>
        {isMenuOpen && <AttachMenu photoCount={photoCount} isMobileHost={is_mobile_host()} onChoose={handleAttach} onClose={() => setMenuOpen(false)} />}
      </div>
    </>
  );
  const sendOrVoice = isInputDisabled ? null : canUseMicrophone ? (
    <VoiceRecorderButton isDisabled={isUploading || isVoiceDisabled} onRecorded={handleRecorded} onError={actions.onError} />
  ) : (
    <button
      type="button"
      className={canSend ? 'chat-shell__send is-active' : 'chat-shell__send'}
      aria-label={isAiBusy ? 'Подождите перед следующей отправкой' : 'Отправить'}
      aria-busy={isAiBusy}
      disabled={!canSend || isVoiceDisabled}
      onPointerDown={(event) => isNarrow && event.button === 0 && event.preventDefault()}
      onClick={() => void handleSend()}
    >
      {isAiBusy ? <Hourglass className="chat-shell__send-icon--hourglass" size={20} aria-hidden="true" /> : <MaskIcon name="send-horizontal" size={20} />}
    </button>
  );

  const rootClass = ['chat-shell__composer', className, isDropTarget && 'chat-shell__composer--drop-target'].filter(Boolean).join(' ');
  return (
    <div className={rootClass} {...dragProps}>
      <ComposerBars replyTo={state.replyTo} replyAuthorLabel={state.replyAuthorLabel} edit={edit} onCancelReply={actions.onCancelReply} onCancelEdit={actions.onClearEdit} />
      {attachmentDraft && <AttachmentDraftView draft={attachmentDraft} upload={upload} onRemoveImage={actions.onRemoveImage} />}
      {!attachmentDraft && upload && (
        <div className="chat-shell__attachment-draft">
          <UploadStatus upload={upload} />
        </div>
      )}
      <div className={['chat-shell__composer-row', isNarrow && 'chat-shell__composer-row--mobile', text.includes('\n') && 'chat-shell__composer-row--multiline'].filter(Boolean).join(' ')}>
        {hints.kind && (
          <HintList id={hintListId} items={hints.items} active={hints.active} isMentions={hints.kind === 'mentions'} onHover={hints.setActive} onPick={(item) => pickHint(hints.items.indexOf(item))} />
        )}
        {isPickerOpen && (
          <Suspense fallback={null}>
            <MediaPicker
              hasEmoji
              hasStickers={!!actions.onSendSticker}
              onEmoji={(key) => inputRef.current?.insert(`:${key}:`)}
              onSticker={(packId, stickerId) => {
                setPickerOpen(false);
                actions.onSendSticker?.(packId, stickerId);
                afterAiSend();
              }}
              onClose={() => setPickerOpen(false)}
            />
          </Suspense>
        )}
        {isNarrow ? (
          <>
            {pickerButton}
            {input}
            {attachCluster}
          </>
        ) : (
          <>
            <div className="chat-shell__composer-field">
              {pickerButton}
              {input}
            </div>
            {attachCluster}
          </>
        )}
        {sendOrVoice}
      </div>
      {fileInputs.inputs}
      {previewFile && (
        <ImageSendPreview
          file={previewFile}
          onClose={() => setPreviewFile(null)}
          onAdd={(file) => {
            setPreviewFile(null);
            actions.onPickImages([file]);
          }}
        />
      )}
    </div>
  );
}
