// The widgets that features share, each with its own style sheet: the floor below every feature,
// resting on nothing of the app but React and the global tokens.
export { AvatarImage, type AvatarSources } from './AvatarImage';
export { DialogFooter, DialogFrame } from './DialogFrame';
export { DropdownMenu, type DropdownMenuItem } from './DropdownMenu';
export { IconPicker, type IconChoice, type PickerIcon } from './IconPicker';
export { LazyImageCropDialog } from './LazyImageCropDialog';
export { LongPressTracker, useLongPress, clamp_menu_position, LONG_PRESS_MS, LONG_PRESS_SLOP_PX, type Point } from './longPress';
export { is_web_address, MarkdownText, WebImage, WebLink } from './MarkdownText';
export { MaskIcon } from './MaskIcon';
export { PinMenu } from './PinMenu';
export { SidebarAvatarFrame, SidebarNameForm, SidebarSectionHead } from './SidebarSection';
export { SidebarPinButton } from './SidebarPinButton';
export { TOPIC_COLOR_VARIANTS, TOPIC_COLOUR_CHIPS, topic_colour, type TopicColorVariant } from './topicColours';
export { useEscapeKey } from './useEscapeKey';
export { VaultPinField, pin_digits } from './VaultPinField';
