import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  apply_tactility,
  apply_theme,
  preference_for,
  preset_for,
  read_saved_theme_id,
  read_tactility,
  store_tactility,
  store_theme_id,
  THEME_PRESETS,
  normalize_theme_id,
  type Tactility,
  type ThemeId,
  type ThemePreference,
  type ThemePreset,
  type VisualMode,
} from './theme';

export type ThemeContextValue = {
  themeId: ThemeId;
  /** Stores the id (a failing write throws here) and re-applies the theme. */
  setThemeId(id: ThemeId): void;
  preference: ThemePreference;
  presets: readonly ThemePreset[];
  currentPreset: ThemePreset;
  visualMode: VisualMode;
  tactility: Tactility;
  setTactility(level: Tactility): void;
};

const ThemeContext = createContext<ThemeContextValue | null>(null);

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [themeId, setThemeIdState] = useState<ThemeId>(read_saved_theme_id);
  const [tactility, setTactilityState] = useState<Tactility>(read_tactility);

  useEffect(() => {
    apply_theme(themeId);
  }, [themeId]);

  useEffect(() => {
    apply_tactility(tactility);
  }, [tactility]);

  const setThemeId = useCallback((id: ThemeId) => {
    const next = normalize_theme_id(id);
    store_theme_id(next);
    setThemeIdState(next);
  }, []);

  const setTactility = useCallback((level: Tactility) => {
    store_tactility(level);
    setTactilityState(level);
  }, []);

  const value = useMemo<ThemeContextValue>(
    () => ({
      themeId,
      setThemeId,
      preference: preference_for(themeId),
      presets: THEME_PRESETS,
      currentPreset: preset_for(themeId),
      visualMode: 'modern',
      tactility,
      setTactility,
    }),
    [themeId, setThemeId, tactility, setTactility],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme outside ThemeProvider');
  return value;
}
